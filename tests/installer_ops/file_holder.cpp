// Holds a file open the way a running program holds its module: readers
// may share it, nobody may write, rename or delete it ("rename": it may be
// renamed, as the NT family allows for a running program's module). Prints
// "held" once the file is open and lets go when standard input gives a line
// or ends.
//
//   file_holder PATH [rename]

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const DWORD share = argc == 3 && std::strcmp(argv[2], "rename") == 0 ? FILE_SHARE_READ | FILE_SHARE_DELETE
                                                                          : FILE_SHARE_READ;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("not held %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char line[16];
    std::fgets(line, sizeof line, stdin);
    CloseHandle(file);
    return 0;
}
