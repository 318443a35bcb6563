#include "core/launch/xlauncher_request.h"

#include <cstring>

#include "core/launch/open_request.h"

namespace pellam::launch {

std::string ComposeXOpenRequest(const XLauncherOptions& options, const std::string& workingDirectory) {
    const std::string fileName = options.fileName.value_or(std::string());
    // Without a file name the path is the working directory followed by "/".
    const std::string path = !fileName.empty() && fileName[0] == '/' ? fileName : workingDirectory + "/" + fileName;
    return FormatOpenRequest(options.language, options.lineNumber, path);
}

std::string RequestTextToForward(const unsigned char* data, std::size_t length) {
    if (data == nullptr || length == 0) return std::string();
    // The last byte is left out of the search because it is dropped either way: "ab" with its NUL
    // has length 3 and gives "ab".
    const void* nul = std::memchr(data, '\0', length - 1);
    const std::size_t size = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - data) : length - 1;
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace pellam::launch
