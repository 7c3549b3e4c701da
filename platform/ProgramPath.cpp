#include "platform/ProgramPath.h"

#include <unistd.h>

namespace vexa::platform {

std::string ProgramPath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return std::string();
        // A result that fills the buffer may have been cut: try again larger.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        if (path.size() >= (1u << 20)) return std::string();
        path.resize(path.size() * 2);
    }
}

}  // namespace vexa::platform
