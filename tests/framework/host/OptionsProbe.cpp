// Prints the option collection the foundation reads from this program's own
// command line, one line per option, then the three start options.
#include <cstdio>

#include "framework/Foundation.h"
#include "framework/IZqString.h"
#include "framework/ZqSharedPtr.h"
#include "framework/host/IOptionCollection.h"

int main() {
    qmx::ZqSharedPtrT<qmx::tbx::IOptionCollection> options;
    if (const int rc = qmx::tbx::ZqQueryOptionCollection(&options); rc != 0) {
        std::printf("error %x\n", static_cast<unsigned>(rc));
        return 1;
    }
    for (int i = 0; i < options->GetCount(); ++i) {
        qmx::ZqSharedPtrT<qmx::IZqString> name;
        qmx::ZqSharedPtrT<qmx::IZqString> value;
        options->GetAt(i, &name, &value);
        std::printf("%s=%s\n", name->CStr(), value.IsNull() ? "(none)" : value->CStr());
    }
    std::printf("process=%d delay=%d debug=%d\n", options->IsProcessMode() ? 1 : 0,
                options->GetDelay(), options->IsDebugBoot() ? 1 : 0);
    return 0;
}
