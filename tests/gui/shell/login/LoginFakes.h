/*
 * Fakes that a login-window test wires together in place of the real services. The test fills
 * plain public fields with the answers it wants, hands the fakes to the code under test, and
 * afterwards reads the vectors in which they noted each recorded request. Texts travel as pointers
 * into strings the fakes own, so a fake has to stay alive and its strings unchanged while an
 * answer is being read. Requests only get recorded: no login answer is sent back from here, so the
 * test builds one with Answer and delivers it itself. The message recorder works by being
 * installed globally for its own lifetime.
 */
#pragma once
// Stand-ins for the agent, its login answers and locations, the application's side of the
// login, the web-page opener and the message dialogs, for the login windows' tests.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "framework/ZqValueObjects.h"
#include "gui/common/UserMessages.h"
#include "gui/services/dialogs/LoginPassword.h"
#include "gui/settings/AppConfig.h"
#include "gui/shell/login/LoginRules.h"
#include "gui/shell/login/WebPageOpener.h"

namespace vexa_test {

namespace api = dorvane::vexa::api;
namespace fe = dorvane::vexa::frontend;
using qmx::ZqSharedObjectImplT;
using qmx::ZqSharedPtrT;

// Keeps absent and empty apart: nullopt gives a default OptionalText, while an optional holding
// L"" gives one with a pointer and the flag 1. The pointer is that of the caller's own string, not
// of a copy made here, so pass a field that outlives the use of the result, not a temporary.
inline api::OptionalText Text(const std::optional<std::wstring>& text) {
    return text ? api::OptionalText{text->c_str(), 1} : api::OptionalText{};
}

// A location whose names a test sets per language number. Numbers other than 1 and 2 share the
// entry under 0.
struct FakeLocation : ZqSharedObjectImplT<api::ILocationInfo> {
    std::map<int, std::wstring> names;  // by language; an absent language has no name
    api::OptionalText getName(std::int32_t language) const override {
        // Language 7 is looked up as 0, but 1 and 2 stay as they are. If names holds only key 0,
        // asking for 2 finds nothing and yields an absent text; there is no second try with key 0,
        // so the caller's own fallback gets exercised.
        auto it = names.find(language == 1 || language == 2 ? language : 0);
        return it == names.end() ? api::OptionalText{} : api::OptionalText{it->second.c_str(), 1};
    }
};

// An object list over a plain vector, which a test or FakeAgent can fill directly through items as
// well as through append.
template <typename T>
struct FakeList : ZqSharedObjectImplT<api::ObjectList<T>> {
    // Holds shared pointers, so copying this vector shares the elements instead of duplicating
    // them.
    std::vector<ZqSharedPtrT<T>> items;
    std::uint32_t count() const override { return static_cast<std::uint32_t>(items.size()); }
    void clear() override { items.clear(); }
    void append(const ZqSharedPtrT<T>& element) override { items.push_back(element); }
    int item(std::uint32_t index, ZqSharedPtrT<T>* out) const override {
        // The check comes before out is written, so a failed call leaves the caller's pointer as
        // it was. With two items, index 1 succeeds and index 2 returns the error; a negative
        // number converted to unsigned is huge and fails too.
        if (index >= items.size()) return api::kErrIndexOutOfRange;
        *out = items[index];
        return 0;
    }
};

// An answer of the login or of the password change: code, message and extra text.
template <typename I>
struct FakeAnswer : ZqSharedObjectImplT<I> {
    // Left unset, a field is reported as absent; set to an empty string, it is reported as present
    // but empty.
    std::optional<std::wstring> code, message, extra;
    api::OptionalText getCode() const override { return Text(code); }
    api::OptionalText getMessage() const override { return Text(message); }
    api::OptionalText getExtra() const override { return Text(extra); }
};
using FakeLoginAnswer = FakeAnswer<fe::UserLoginResult>;
using FakePasswordAnswer = FakeAnswer<fe::PasswordChangeResult>;

// A must be a concrete type with these three fields, such as FakeLoginAnswer, because it is
// created here with new. Answer<FakeLoginAnswer>(L"7") gives an answer with the code "7" and with
// message and extra absent, not empty.
template <typename A>
ZqSharedPtrT<A> Answer(std::optional<std::wstring> code, std::optional<std::wstring> message = {},
                       std::optional<std::wstring> extra = {}) {
    ZqSharedPtrT<A> answer(new A);
    answer->code = std::move(code);
    answer->message = std::move(message);
    answer->extra = std::move(extra);
    return answer;
}

// The agent as the login windows use it: records the requests, answers the queries from its
// fields. Everything else is refused.
struct FakeAgent : ZqSharedObjectImplT<api::IAgent> {
    // One login request. The texts are copied into the record, so it stays readable after the
    // caller has overwritten or released its own buffers.
    struct LoginCall {
        std::wstring userId, password;
        // A bare pointer for comparing identity with an entry of locations; it doesn't keep the
        // location alive.
        api::ILocationInfo* location;
        bool securityCode;
    };
    // One password change. The fields are filled by position in changePassword, so their order
    // here has to match the order there; swapping two of the texts would still compile and mix
    // them up.
    struct ChangeCall {
        std::wstring userId, securityCode, oldPassword, newPassword;
        bool securityCodeMode;
    };
    std::vector<int> connects;
    std::vector<int> languages;
    std::vector<LoginCall> logins;
    std::vector<ChangeCall> changes;
    // What getLocationInfoList hands out, in this order; usually filled through AddLocation.
    std::vector<ZqSharedPtrT<api::ILocationInfo>> locations;
    // Any value other than 0 makes getLocationInfoList fail with exactly that value.
    int locationResult = 0;
    // Answer of getMessageText; unset means that there is no text at all.
    std::optional<std::wstring> agreement;
    std::wstring messageList;
    // The message list's text lives in this scratch buffer, overwritten by the next call.
    std::wstring scratch;
    std::vector<std::wstring> fetched;
    // The address must match the requested one character for character; the body is raw bytes, so
    // it can hold a picture from QrPng.
    std::map<std::wstring, std::string> pages;  // address -> body

    // Adds a location and returns the stored pointer, which a test can compare with
    // LoginCall::location. An empty simplified or traditional name is left out of the map, so it
    // counts as absent, whereas the English one is stored even when empty. AddLocation(L"Main")
    // therefore answers "Main" for language 0 and nothing for 1 or 2.
    ZqSharedPtrT<api::ILocationInfo> AddLocation(const std::wstring& english,
                                                 const std::wstring& simplified = L"",
                                                 const std::wstring& traditional = L"") {
        ZqSharedPtrT<FakeLocation> location(new FakeLocation);
        location->names[0] = english;
        if (!simplified.empty()) location->names[1] = simplified;
        if (!traditional.empty()) location->names[2] = traditional;
        // Goes through the raw pointer to turn a pointer to FakeLocation into one to the
        // interface; both refer to the same object.
        locations.emplace_back(location.Get());
        return locations.back();
    }

    // Returns 0, the value the agent's methods here use for success, without any further effect.
    int connect(std::int32_t networkIndex) override {
        connects.push_back(networkIndex);
        return 0;
    }
    void setLanguage(std::int32_t language) override { languages.push_back(language); }
    // Both texts become std::wstring, so neither pointer may be null. The result 0 only says that
    // the request was taken.
    int login(const wchar_t* userId, const wchar_t* password,
              const ZqSharedPtrT<api::ILocationInfo>& location, bool securityCode) override {
        logins.push_back({userId, password, location.Get(), securityCode});
        return 0;
    }
    // None of the four texts may be null, since each is copied into a std::wstring; an unused one
    // has to come as an empty string.
    int changePassword(const wchar_t* userId, const wchar_t* securityCode,
                       const wchar_t* oldPassword, const wchar_t* newPassword,
                       bool securityCodeMode) override {
        changes.push_back({userId, securityCode, oldPassword, newPassword, securityCodeMode});
        return 0;
    }
    api::OptionalText getMessageText() override { return Text(agreement); }
    // Both lists share scratch: after a call with false, a call with true replaces the text behind
    // the first result, so a caller that needs both must copy the first. The fixed text for true
    // differs from what a test normally puts into messageList, which makes a request for the wrong
    // list visible.
    api::OptionalText getTextList(bool which) override {
        scratch = which ? L"(the second list)" : messageList;
        return {scratch.c_str(), 1};
    }
    int getLocationInfoList(ZqSharedPtrT<api::ObjectList<api::ILocationInfo>>* out) override {
        // Leaves out untouched on failure. With no locations and locationResult 0 the call
        // succeeds with an empty list, which is a different case for the caller.
        if (locationResult != 0) return locationResult;
        ZqSharedPtrT<FakeList<api::ILocationInfo>> list(new FakeList<api::ILocationInfo>);
        // The list gets its own copy of the vector: a later AddLocation doesn't show up in a list
        // already handed out, and clearing that list leaves locations intact. The location objects
        // themselves are shared.
        list->items = locations;
        *out = ZqSharedPtrT<api::ObjectList<api::ILocationInfo>>(list.Get());
        return 0;
    }
    // Records the address first, so requests for unknown pages are noted too. An unknown address
    // isn't an error: it returns 0 with a buffer into which nothing was written, just like a page
    // with an empty body. The address may not be null.
    int fetchUrl(const wchar_t* url, ZqSharedPtrT<qmx::IZqBuffer>* out) override {
        fetched.emplace_back(url);
        ZqSharedPtrT<qmx::IZqBuffer> buffer;
        qmx::CreateBufferObject(&buffer);
        buffer->Allocate(nullptr, 0, true);
        buffer->Reset();
        auto page = pages.find(url);
        // The length is passed explicitly, so zero bytes inside a body, as in PNG data, don't cut
        // it short.
        if (page != pages.end() && !page->second.empty())
            buffer->Write(page->second.data(), static_cast<std::uint32_t>(page->second.size()));
        *out = buffer;
        return 0;
    }

    // Methods that can't return an error code answer with a neutral value instead: 0 here, false
    // or nothing in the others.
    std::int32_t getNetworkIndex() override { return {}; }
    bool isGatewayOverridden() override { return false; }
    void shutdown(std::int32_t /*unused*/) override {}
    // The refusals from here on return the error without writing to their out parameters, so
    // calling code must check the result before using them.
    int createUnicodeStringList(qmx::ZqSharedPtrT<api::IUnicodeStringList>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getLogger(api::IAppLogger** /*out*/) override { return api::kErrNotReady; }
    void logout() override {}
    // Answers false and leaves the out value unwritten, so only the return value means anything.
    bool lookupSupervisedLogin(const wchar_t* /*userId*/, std::int32_t* /*out*/) override {
        return false;
    }
    int getDefaultContractInfoList(
        std::int32_t /*kind*/,
        qmx::ZqSharedPtrT<api::ObjectList<api::IDefaultContractInfo>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getOpenInterestList(
        qmx::ZqSharedPtrT<api::ObjectList<api::IOpenInterestInfo>>* /*out*/) override {
        return api::kErrNotReady;
    }
    // An empty OptionalValue, which is not the same as a present 0.0.
    api::OptionalValue<double> getReferenceValues() override { return {}; }
    int getContract(const wchar_t* /*code*/, qmx::ZqSharedPtrT<api::IContract>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getContractFlags(const wchar_t* /*code*/, std::uint8_t* /*first*/, std::uint8_t* /*second*/,
                         std::uint8_t* /*type*/) override {
        return api::kErrNotReady;
    }
    int getAccounts(bool /*withForeign*/,
                    qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int queryLocalContracts(std::int32_t /*year*/, std::int32_t /*month*/, wchar_t /*type*/,
                            const wchar_t* /*commodity*/, const wchar_t* /*series*/,
                            qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getExchanges(bool /*local*/, bool /*wantFutures*/, bool /*wantOptions*/,
                     qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getFuturesOfExchange(const wchar_t* /*exchange*/, std::uint32_t /*mask*/,
                             qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int queryForeignContracts(
        const wchar_t* /*exchange*/, const wchar_t* /*commodity*/, bool /*local*/,
        std::uint32_t /*mask*/,
        qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getAccount(const wchar_t* /*code*/, qmx::ZqSharedPtrT<api::IAccount>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getTradingDates(const wchar_t* /*exchange*/, const wchar_t* /*commodity*/,
                        qmx::ZqSharedPtrT<api::ObjectList<api::ITradingDate>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getAccountProfile(qmx::ZqSharedPtrT<api::IAccountProfile>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getExchangeValue(const wchar_t* /*exchange*/, std::int32_t* /*out*/) override {
        return api::kErrNotReady;
    }
    int queryContractsOfExchange(
        const wchar_t* /*exchange*/, const wchar_t* /*commodity*/, std::int32_t /*year*/,
        std::int32_t /*month*/, std::uint32_t /*mask*/,
        qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int checkEstablishClient(const wchar_t* /*clientId*/, std::uint8_t* /*out*/) override {
        return api::kErrNotReady;
    }
    // Neither count is set to 0; the caller's variables keep whatever they held.
    int getAccountCounts(std::int32_t* /*local*/, std::int32_t* /*foreign*/) override {
        return api::kErrNotReady;
    }
    int getOptionSeries(const wchar_t* /*exchange*/,
                        qmx::ZqSharedPtrT<api::IUnicodeStringList>* /*commodities*/,
                        qmx::ZqSharedPtrT<api::IUnicodeStringList>* /*series*/) override {
        return api::kErrNotReady;
    }
    int getStrikeValues(const wchar_t* /*exchange*/, const wchar_t* /*commodity*/,
                        qmx::ZqSharedPtrT<api::IUnsignedIntList>* /*out*/) override {
        return api::kErrNotReady;
    }
    int getStrikeValuesOfMonth(const wchar_t* /*exchange*/, const wchar_t* /*commodity*/,
                               std::int32_t /*year*/,
                               qmx::ZqSharedPtrT<api::IUnsignedIntList>* /*out*/) override {
        return api::kErrNotReady;
    }
    int queryOptionContracts(const wchar_t* /*exchange*/, const wchar_t* /*commodity*/,
                             std::int32_t /*year*/, std::int32_t /*month*/,
                             qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int createSingleOrder(const qmx::ZqSharedPtrT<api::IContract>& /*contract*/,
                          qmx::ZqSharedPtrT<api::ISingleOrder>* /*out*/) override {
        return api::kErrNotReady;
    }
    int placeOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>& /*order*/,
                   std::int32_t /*requestKind*/) override {
        return api::kErrNotReady;
    }
    int queryOrders(bool /*local*/, std::int32_t /*kind*/,
                    qmx::ZqSharedPtrT<api::IOrderDetailView>* /*out*/) override {
        return api::kErrNotReady;
    }
    int recoverOrders(bool /*fetch*/) override { return api::kErrNotReady; }
    int queryRollTradeInfo(const wchar_t* /*text*/) override { return api::kErrNotReady; }
    int approveOrder(const wchar_t* /*text1*/, const wchar_t* /*reason*/, const wchar_t* /*text3*/,
                     const qmx::ZqSharedPtrT<api::IOrderDetail>& /*order*/,
                     const wchar_t* /*text4*/) override {
        return api::kErrNotReady;
    }
    int rejectOrder(const wchar_t* /*text1*/, const wchar_t* /*reason*/, const wchar_t* /*text3*/,
                    const qmx::ZqSharedPtrT<api::IOrderDetail>& /*order*/,
                    const wchar_t* /*text4*/) override {
        return api::kErrNotReady;
    }
    int queryAssets(const wchar_t* /*account*/, bool /*local*/, bool /*balances*/,
                    bool /*positions*/, bool /*positionsT*/, std::int32_t /*cookie*/) override {
        return api::kErrNotReady;
    }
    int requestQuote(const wchar_t* /*contractCode*/) override { return api::kErrNotReady; }
    int evaluatePosition(const qmx::ZqSharedPtrT<api::IPositionEvalParamList>& /*params*/,
                         std::int32_t /*cookie*/) override {
        return api::kErrNotReady;
    }
    int querySupervisorLimit(const wchar_t* /*text1*/, bool /*flag*/, const wchar_t* /*text2*/,
                             const wchar_t* /*text3*/, std::int32_t /*cookie*/) override {
        return api::kErrNotReady;
    }
    int queryServerTime(std::int32_t /*value*/) override { return api::kErrNotReady; }
    int queryMarginCallList(bool /*flag1*/, bool /*flag2*/, bool /*flag3*/, bool /*flag4*/,
                            std::int32_t /*cookie*/) override {
        return api::kErrNotReady;
    }
    int queryStopOrders(bool /*local*/, bool /*foreign*/, const wchar_t* /*text*/,
                        std::int32_t /*cookie*/) override {
        return api::kErrNotReady;
    }
    int getPriceDetail(const wchar_t* /*code*/,
                       qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* /*out*/) override {
        return api::kErrNotReady;
    }
    // Refused subscriptions aren't recorded, so a test can't tell from this fake that one was
    // tried.
    int enableSubscription(const wchar_t* /*userId*/, bool /*flag*/,
                           std::int32_t /*number*/) override {
        return api::kErrNotReady;
    }
    int subscribeAccount(const wchar_t* /*account*/, bool /*local*/) override {
        return api::kErrNotReady;
    }
    int unsubscribeAccount(const wchar_t* /*account*/, bool /*local*/) override {
        return api::kErrNotReady;
    }
    int subscribeContract(const wchar_t* /*code*/, const wchar_t* /*kind*/,
                          std::int32_t /*force*/) override {
        return api::kErrNotReady;
    }
    int unsubscribeContract(const wchar_t* /*code*/, const wchar_t* /*kind*/) override {
        return api::kErrNotReady;
    }
    int subscribeContracts(api::IUnicodeStringList* /*codes*/, const wchar_t* /*kind*/) override {
        return api::kErrNotReady;
    }
    int unsubscribeContracts(api::IUnicodeStringList* /*codes*/, const wchar_t* /*kind*/) override {
        return api::kErrNotReady;
    }
    int createAccessor(const wchar_t* /*text*/,
                       qmx::ZqSharedPtrT<api::IAccessor>* /*out*/) override {
        return api::kErrNotReady;
    }
    int createContractList(qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>* /*out*/) override {
        return api::kErrNotReady;
    }
    int createPositionEvalParamList(
        qmx::ZqSharedPtrT<api::IPositionEvalParamList>* /*out*/) override {
        return api::kErrNotReady;
    }
    int sendSMS(const wchar_t* /*text*/,
                const qmx::ZqSharedPtrT<api::IOrderDetail>& /*order*/) override {
        return api::kErrNotReady;
    }
    int sendMarginCallSMS(const wchar_t* /*text1*/, const wchar_t* /*text2*/,
                          const wchar_t* /*text3*/) override {
        return api::kErrNotReady;
    }
    int inputMarginCallRemark(const wchar_t* /*text1*/, bool /*flag1*/, bool /*flag2*/,
                              const wchar_t* /*text2*/, const wchar_t* /*text3*/,
                              double /*amount*/) override {
        return api::kErrNotReady;
    }
    // Refused and not added to connects, which holds only the calls of connect.
    int reconnectNow() override { return api::kErrNotReady; }
};

// A QR-like picture: a black square in the top-left quarter on white, as PNG bytes.
inline std::string QrPng(int side = 64) {
    // Needs a positive side; with 0 the image is null, saving fails and the result is an empty
    // string.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Integer division: a side of 64 blackens the pixels 0 to 31 both ways, and 65 does the same.
    // So pixel (0, 0) is black and (32, 32) white, which shows whether a picture was drawn, and
    // which way up.
    painter.fillRect(0, 0, side / 2, side / 2, Qt::black);
    // The painter has to let go of the image before it is saved, so that the drawing is complete.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to derive it from. PNG is
    // lossless, so the decoded pixels can be compared exactly.
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The application's side: the executor's and the controller's operations.
struct FakeHost : fe::LoginHost {
    // Handed out by reference, so a test can preset it before the window opens and see afterwards
    // what the login code changed.
    fe::AppConfig config;
    // Separate from FakeAgent::connects: this one notes connections requested through the host.
    std::vector<int> connects;
    std::vector<std::wstring> loginIds;
    std::vector<bool> port80;
    // Counts calls of setLoginPassword, so setting the same password twice gives 2.
    int passwordsKept = 0;
    fe::LoginPasswordKeeper keeper;
    void connect(int networkIndex) override { connects.push_back(networkIndex); }
    void setLoginId(const std::wstring& loginId) override { loginIds.push_back(loginId); }
    void setUsePort80(bool usePort80) override { port80.push_back(usePort80); }
    std::wstring getProductName() override { return L"VEXA 3.2"; }
    std::wstring getProductVersion() override { return L"3.2.0.1"; }
    // The view is only passed on to the real keeper; the text itself isn't recorded here, so a
    // test checks it through keeper.
    void setLoginPassword(std::wstring_view password) override {
        ++passwordsKept;
        keeper.set(password);
    }
    fe::AppConfig& getAppConfig() override { return config; }
};

// Records the pages it was asked to open and opens none.
struct FakeOpener : fe::WebPageOpener {
    std::vector<std::wstring> opened;
    // Reports success for any address, so a caller's handling of a failed opening isn't reached
    // with this fake.
    bool openWebPage(const std::wstring& address) override {
        opened.push_back(address);
        return true;
    }
};

// Records the messages shown while it is installed.
class Messages : public fe::UserMessagePresenter {
public:
    // Installs itself and remembers the presenter it replaced. texts is declared before previous_
    // and so is already constructed when the installation happens; keep that order.
    Messages() : previous_(fe::SetUserMessagePresenter(this)) {}
    // Puts the earlier presenter back. Nested recorders must therefore end in reverse order, as
    // local variables do; otherwise the inner one would reinstall an outer one that no longer
    // exists.
    ~Messages() override { fe::SetUserMessagePresenter(previous_); }
    // A copy would run the restoring destructor a second time, for an installation it never made.
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    int messageBoxOk(const std::wstring&, const std::wstring& text) override {
        return Record(text, fe::kIdOk);
    }
    // Answers No, so code that asks before going on takes the declining path.
    int messageBoxYesNo(const std::wstring&, const std::wstring& text) override {
        return Record(text, fe::kIdNo);
    }
    // Answers Cancel, again the declining path, whereas infoDialog below answers Yes.
    int confirmDialog(const std::wstring& text) override { return Record(text, fe::kIdCancel); }
    int infoDialog(const std::wstring& text) override { return Record(text, fe::kIdYes); }
    // In order of appearance, without the titles and without the kind of dialog.
    std::vector<std::wstring> texts;

private:
    // Returns at once with the given answer, so no dialog blocks the test.
    int Record(const std::wstring& text, int answer) {
        texts.push_back(text);
        return answer;
    }
    // Not owned; it must still exist when this object is destroyed.
    fe::UserMessagePresenter* previous_;
};

}  // namespace vexa_test
