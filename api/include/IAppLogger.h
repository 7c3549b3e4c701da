#pragma once
// The API library's logger as the host program sees it (IAgent::getLogger). Slots in this
// order; texts are NUL-terminated, narrow ones UTF-8. Every line goes into the API library's log
// file as one JSON object.

namespace dorvane::vexa::api {

class __attribute__((visibility("default"))) IAppLogger {
public:
    virtual void debugText(const char* source, const char* text) = 0;
    virtual void infoText(const char* source, const char* text) = 0;
    // `params` is the inside of a JSON object ("\"key\":\"value\",...").
    virtual void debugParams(const char* source, const char* action, const char* params) = 0;
    virtual void infoParams(const char* source, const char* action, const char* params) = 0;
    virtual void debugDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) = 0;
    virtual void infoDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) = 0;
    virtual void warningDesc(const wchar_t* source, const wchar_t* action, const wchar_t* desc) = 0;
    virtual void debugParamsW(const wchar_t* source, const wchar_t* action,
                              const wchar_t* params) = 0;
    virtual void infoParamsW(const wchar_t* source, const wchar_t* action,
                             const wchar_t* params) = 0;

protected:
    ~IAppLogger() = default;
};

}  // namespace dorvane::vexa::api
