/* A fixture for the import check: a program that imports one function of
   its choice (FIXTURE_IMPORT), declared here because the headers at the
   declared minimum hide the newer ones. */
#include <windows.h>

#if FIXTURE_IMPORT == 1
__declspec(dllimport) ULONGLONG WINAPI GetTickCount64(void);
#define CALL() ((int)GetTickCount64())
#elif FIXTURE_IMPORT == 2
#define CALL() (GetConsoleWindow() != NULL)
#elif FIXTURE_IMPORT == 3
__declspec(dllimport) BOOL WINAPI AttachConsole(DWORD);
#define CALL() AttachConsole(0)
#elif FIXTURE_IMPORT == 4
__declspec(dllimport) int fixture_library_value(void);
#define CALL() fixture_library_value()
#else
#define CALL() CloseHandle(NULL)
#endif

int main(void) { return CALL(); }
