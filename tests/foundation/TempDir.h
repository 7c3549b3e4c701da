#pragma once
// A private temporary folder for one test, removed with everything in it.

#include <cstdlib>
#include <string>

#include "client/foundation/ZqFileSystem.h"

namespace ZqL::IO::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = "/tmp/vexa-io-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempDir() {
        if (!m_path.empty()) ZqRemoveAllDir(m_path.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace ZqL::IO::test
