// The command-line option collection.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "framework/IZqString.h"
#include "framework/ZqPlatform.h"
#include "framework/ZqSharedPtr.h"
#include "framework/ZqValueObjects.h"
#include "framework/host/IOptionCollection.h"

namespace qmx::tbx {

namespace {

// Includes the terminator, which leaves 127 bytes for the converted text of one argument without
// its leading dashes.
constexpr std::size_t kOptionBuffer = 128;

// The process's own arguments, as the start-up code split them.
std::vector<std::string> ProgramArguments() {
    std::vector<std::string> arguments;
    // Linux presents the command line here with a zero byte after each argument. The "e" in the
    // mode closes the descriptor on exec. If the file cannot be opened the result is empty and the
    // collection has no options.
    FILE* file = std::fopen("/proc/self/cmdline", "re");
    if (file == nullptr) return arguments;
    std::string current;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        // Only a zero byte completes an argument, so an empty argument still takes its place in
        // the vector.
        if (c == '\0') {
            arguments.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is cleared before the next
            // argument is gathered.
            current.clear();
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    std::fclose(file);
    return arguments;
}

// Filled in two steps: construction only stores the arguments, and Parse turns them into options
// and derives the three start options. Parse appends to m_options, so it is meant to run once, as
// Make does before handing the object out.
class OptionCollectionImpl : public ZqSharedObjectImplT<IOptionCollection>,
                             public IOptionCollectionOper {
public:
    OptionCollectionImpl() = default;
    // m_given tells an empty vector from none at all; without it, an empty argument vector would
    // make Parse read the process's own command line.
    explicit OptionCollectionImpl(std::vector<std::string> arguments)
        : m_arguments(std::move(arguments)), m_given(true) {}

    std::int32_t GetCount() override { return static_cast<std::int32_t>(m_options.size()); }

    int GetAt(std::int32_t index, IZqString** name, IZqString** value) override {
        if (index < 0 || index >= GetCount()) return kZqErrPastEnd;
        const Option& option = m_options[static_cast<std::size_t>(index)];
        if (name != nullptr) option.name.CopyTo(name);
        if (value != nullptr) option.value.CopyTo(value);
        return 0;
    }

    // A null value pointer asks only whether the option is there. An option without a value is
    // still found and answers 0.
    int Find(const char* name, IZqString** value) override {
        if (name == nullptr) return kZqErrNotFound;
        for (const Option& option : m_options) {
            if (zq_stricmp(option.name->CStr(), name) == 0) {
                if (value != nullptr) option.value.CopyTo(value);
                return 0;
            }
        }
        return kZqErrNotFound;
    }

    bool IsProcessMode() override { return m_processMode; }
    std::int32_t GetDelay() override { return m_delay; }
    bool IsDebugBoot() override { return m_debugBoot; }

    void Parse() override {
        const std::vector<std::string> arguments = m_given ? m_arguments : ProgramArguments();
        // Entry 0 is the program itself.
        for (std::size_t i = 1; i < arguments.size(); ++i) Read(arguments[i]);
        // For "Ap" and "Dg" the name alone counts, so "--Ap=0" also turns process mode on. For "D"
        // the first delay other than 0 wins: "--D=0 --D=5 --D=9" gives 5, whereas Find returns the
        // value "0".
        for (const Option& option : m_options) {
            const char* name = option.name->CStr();
            if (!m_processMode && zq_stricmp(name, "Ap") == 0) {
                m_processMode = true;
            } else if (m_delay == 0 && zq_stricmp(name, "D") == 0) {
                std::int32_t delay = 0;
                zq_parse_int(option.value.IsNull() ? "" : option.value->CStr(), &delay);
                m_delay = delay;
            } else if (!m_debugBoot && zq_stricmp(name, "Dg") == 0) {
                m_debugBoot = true;
            }
        }
    }

private:
    struct Option {
        ZqSharedPtrT<IZqString> name;
        ZqSharedPtrT<IZqString> value;
    };

    // "-Ap" is a name without a value. A delay has to be written "--D=5": "-D" is too short to be
    // read, and "-D=5" becomes an option named "D=5".
    void Read(const std::string& argument) {
        if (argument.size() <= 2 || argument[0] != '-') return;
        const bool doubleDash = argument[1] == '-';
        const std::string rest = argument.substr(doubleDash ? 2 : 1);
        // The converted text must fit the option buffer with its terminator.
        char text[kOptionBuffer] = {};
        zq_ansi_to_utf8(rest.c_str(), text, sizeof text);
        if (doubleDash) {
            // The first '=' divides the text, so "--a=b=c" gives the name "a" and the value "b=c".
            const char* equals = std::strchr(text, '=');
            if (equals == nullptr || equals == text) return;
            ZqSharedPtrT<IZqString> name =
                ZqMakeString(text, static_cast<std::uint32_t>(equals - text));
            ZqSharedPtrT<IZqString> value = ZqMakeString(equals + 1, 0);
            if (name.IsNull() || value.IsNull()) return;
            m_options.push_back({name, value});
            return;
        }
        ZqSharedPtrT<IZqString> name = ZqMakeString(text, 0);
        if (name.IsNull()) return;
        // The null value is what marks an option given without one.
        m_options.push_back({name, {}});
    }

    std::vector<std::string> m_arguments;
    bool m_given = false;
    std::vector<Option> m_options;
    bool m_processMode = false;
    bool m_debugBoot = false;
    // 0 also stands for "not set yet" while Parse looks for a delay.
    std::int32_t m_delay = 0;
};

// Takes over the new object, which is null when the allocation failed. The holder keeps it alive
// during Parse and gives up its own reference on return, leaving the caller's.
int Make(OptionCollectionImpl* raw, IOptionCollection** out) {
    if (raw == nullptr) return kZqErrOutOfMemory;
    ZqSharedPtrT<IOptionCollection> held(raw);
    raw->Parse();
    return held.CopyTo(out);
}

}  // namespace

int CreateOptionCollectionObject(IOptionCollection** out) {
    return Make(new (std::nothrow) OptionCollectionImpl, out);
}

int CreateOptionCollectionFromArguments(int argc, const char* const* argv,
                                        IOptionCollection** out) {
    std::vector<std::string> arguments;
    // Stops at argc or at the first null entry, whichever comes first; a null argv gives an empty
    // collection.
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return Make(new (std::nothrow) OptionCollectionImpl(std::move(arguments)), out);
}

}  // namespace qmx::tbx
