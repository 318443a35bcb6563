/* The fixture DLL that a fixture program imports from. */
__declspec(dllexport) int fixture_library_value(void) { return 0; }
