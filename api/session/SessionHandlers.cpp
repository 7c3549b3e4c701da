// The session manager's request handlers: login, data load, password change, order recovery,
// queries, approvals, SMS and margin calls. All run on the session manager's queue thread.
#include <unistd.h>

#include <memory>
#include <string>

#include "api/boot/BootInfo.h"
#include "api/entities/PositionImpl.h"
#include "api/entities/ResultImpl.h"
#include "api/reference/ReferenceStore.h"
#include "api/session/SessionManager.h"
#include "api/trading/AssetsManager.h"
#include "api/util/Folders.h"
#include "api/util/RecordLock.h"
#include "api/util/ServerTime.h"
#include "api/util/TextParse.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SystemTime.h"

namespace dorvane::vexa::api {

namespace {

std::wstring Wide(std::string_view text) {
    std::wstring out;
    ConvertUtf8ToWide(text, out);
    return out;
}

std::string ComputerName() {
    // The buffer starts zeroed and gethostname is given one byte less than it holds, because POSIX
    // does not promise a terminator when a long name is cut. A failed call gives an empty name,
    // and the login checks go on with that.
    char name[128] = {};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    name[sizeof name - 1] = '\0';
    return name;
}

// Every byte outside the unreserved set as %XX: a key from the network must not change the
// address it is put into.
std::string PercentEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Reading the bytes as unsigned keeps the table index below 16. With a signed char, a byte of
    // 0x80 or more would shift to a negative index. The UTF-8 pair C3 A9 becomes %C3%A9, and a
    // plus sign (2B) becomes %2B.
    for (const unsigned char c : text) {
        // The ranges are spelled out, so the result does not depend on the locale as isalnum
        // would.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// An absent value and a null pointer both become an empty string. Building a wstring straight from
// a null pointer would be undefined behaviour, so the handlers below pass the interface texts
// through here.
std::wstring Text(OptionalText text) {
    return text.HasValue() && text.value != nullptr ? std::wstring(text.value) : std::wstring();
}

const char* TrueFalse(bool flag) {
    return flag ? "T" : "F";
}

}  // namespace

// Language 1 picks the GB page, 2 the ZH page, and other values fall back to EN. Only the key is
// percent-encoded: a key of a+b ends the address as iKey=a%2Bb. The host is taken from the
// settings as it stands.
std::wstring SessionManager::SmsVerificationAddress(const std::string& key) const {
    const std::int32_t language = m_language.load();
    const char* page = language == 1   ? "VEXA_SMS_verify_GB.asp"
                       : language == 2 ? "VEXA_SMS_verify_ZH.asp"
                                       : "VEXA_SMS_verify_EN.asp";
    return Wide("https://" + m_settings.smsPageHost + "/NIMBO2/SMS/" + page +
                "?iFunc=SMS&iKey=" + PercentEncode(key));
}

// ---- login ----

bool SessionManager::doUserLogin(const SessionMessage::UserLoginRequest& request) {
    // The steps run in a fixed order: first-login check, password or passcode, second factor, user
    // type, office rule, version, messaging address. Each exit posts exactly one login result.
    // False means that this request did not finish the login, which includes the cases where the
    // user is only sent on to a further step.
    const std::string user = ToUtf8String(request.userId);
    std::string secret = ToUtf8String(request.password);
    log("doUserLogin", "begin");
    // Wipes the local copy of the secret and posts nothing, so the login result must have been
    // posted before this is called. The copy kept in m_password is not touched.
    auto fail = [&]() {
        std::fill(secret.begin(), secret.end(), '\0');
        log("doUserLogin", "end");
        return false;
    };
    // Read afresh between the steps, because the link can go while a gateway call is waiting.
    auto linkDown = [this]() { return !m_connected.load(); };
    // The login ends with a word to the user when the link went or the gateway kept silent.
    auto lost = [&]() {
        postLoginResult(kLoginLinkLost, L"The link to the server was lost");
        return fail();
    };
    auto unanswered = [&](const wchar_t* code = kLoginNoAnswer) {
        // LastCallAnswered speaks of the latest gateway call only, so this check has to follow the
        // call it judges, with no other gateway call between. It posts the result itself; on true
        // the caller has only to fail.
        if (m_binding.LastCallAnswered()) return false;
        // The client library knows of a closed link before its notice reaches this library.
        if (linkDown() || !m_binding.CheckNetwork()) {
            postLoginResult(kLoginLinkLost, L"The link to the server was lost");
        } else {
            postLoginResult(code, L"The server did not answer");
        }
        return true;
    };

    // A first login is verified by SMS on the broker's page; this gateway session ends at once.
    const std::string first = m_binding.isFirstLogin_new(user.c_str());
    // Silence is judged before the link. The other order could post the link loss twice, since
    // unanswered already reports a closed link by itself. The second test then catches a link that
    // went after a good answer.
    if (unanswered()) return fail();
    if (linkDown()) return lost();
    if (first == "T") {
        const std::string key = m_binding.getePasswordKey(user.c_str());
        if (unanswered()) return fail();
        if (linkDown()) return lost();
        m_binding.LogOut(user.c_str());
        // The page address travels as the text of the result, under its own code. The login
        // returns false here although nothing was refused: the user has to verify and log in
        // again.
        postLoginResult(L"OPENIE", SmsVerificationAddress(key));
        return fail();
    }

    if (linkDown()) return lost();
    bool passcodeAccepted = false;
    std::string checkAnswer;
    // In this mode request.password carries the passcode, not the password. That is why this
    // branch leaves m_password alone and takes the password's verdict from the earlier check.
    if (request.verifyPasscode != 0) {
        const std::string verified = m_binding.TwoFA_VerifyPasscode(user.c_str(), secret.c_str());
        if (unanswered()) return fail();
        if (verified == "Suspend") {
            postLoginResult(L"Suspend", L"Your account has been frozen");
            return fail();
        }
        if (verified != "T") {
            postLoginResult(L"2FA", L"Security code error");
            return fail();
        }
        passcodeAccepted = true;
        // Only the password check of this same user counts, and only once.
        std::lock_guard lock(m_stateLock);
        // The remembered answer belongs to one user. If user A passed the password check and a
        // passcode then arrives for user B, checkAnswer stays empty, the test for "P" below fails,
        // and B is not logged in.
        if (m_checkLoginUser == user) checkAnswer = m_checkLoginAnswer;
        // Both fields are cleared even when the user did not match, so one password check cannot
        // serve two passcode logins.
        m_checkLoginAnswer.clear();
        m_checkLoginUser.clear();
    } else {
        const std::string computer = ComputerName();
        // The last argument is 0 for a login made by the user; relogin passes 1 in the same place.
        checkAnswer = m_binding.CheckLogin(user.c_str(), secret.c_str(), computer.c_str(), 0);
        // No answer is not a wrong password.
        if (unanswered(kLoginNoCheckAnswer)) return fail();
        std::lock_guard lock(m_stateLock);
        // The answer is remembered whatever it was. When the second factor is asked for below,
        // this login ends with false, and the user's next request, carrying the passcode, picks
        // the answer up here. If it was not "P", that next request fails with the same code.
        m_checkLoginAnswer = checkAnswer;
        m_checkLoginUser = user;
        // The old password is overwritten before the assignment, because a shorter new one would
        // leave its tail in the buffer and a longer one could move to a new buffer.
        std::fill(m_password.begin(), m_password.end(), '\0');
        m_password = secret;
    }

    // The gateway's own text becomes the result code, so the receiver can tell one refusal from
    // another. After a passcode with no matching password check, that code is empty.
    if (checkAnswer != "P") {
        postLoginResult(Wide(checkAnswer), L"Login Failed");
        return fail();
    }

    if (linkDown()) return lost();
    // The second factor is looked up only on network index 0, and only when this request did not
    // already bring an accepted passcode. Without the second condition a passcode login would be
    // asked for its passcode again.
    if (m_networkIndex.load() == 0 && !passcodeAccepted) {
        const std::string twoFactor = m_binding.TwoFA_CheckUserExist(user.c_str());
        // Silence would otherwise read as a second factor to ask for. The password was
        // accepted: the session ends, so that the next login is no double login.
        if (unanswered()) {
            m_binding.LogOut(user.c_str());
            return fail();
        }
        if (twoFactor == "Suspend") {
            postLoginResult(L"Suspend", L"Your account has been frozen");
            return fail();
        }
        // Neither "Pass" nor "Suspend" means that the answer is a record with the two texts to
        // show. If several records decode, the last one wins. The gateway session is not logged
        // out here, as the passcode request follows.
        if (twoFactor != "Pass") {
            entity::TwoFA_CheckUserExistResponse qr;
            decodeEach<entity::TwoFA_CheckUserExistResponse>(
                281, twoFactor, [&qr](const entity::TwoFA_CheckUserExistResponse& r) { qr = r; });
            postLoginResult(L"2FA", qr.text1, qr.text2);
            return fail();
        }
    }

    if (linkDown()) return lost();
    const std::string userType = m_binding.GetUserType(user.c_str());
    if (unanswered()) {
        m_binding.LogOut(user.c_str());
        return fail();
    }
    // The user type has to reach the store before officeOnlyAllowed runs, because that rule reads
    // userType and its flag from the profile.
    if (m_referenceStore != nullptr) {
        decodeEach<entity::UserTypeResponse>(
            203, userType,
            [this](const entity::UserTypeResponse& r) { m_referenceStore->onUserType(r); });
    }

    // Client-side only: the gateway accepted the password already, so this rule keeps honest
    // users to the office; it is no security boundary.
    if (!officeOnlyAllowed()) {
        postLoginResult(L"IN_OFFICE_ONLY", L"Your account can only login at company main office!");
        return fail();
    }

    if (linkDown()) return lost();
    // Without boot information the version is reported as an empty text; the call is made in both
    // cases.
    m_binding.UpdateVersion(user.c_str(),
                            m_bootInfo != nullptr ? m_bootInfo->productVersion().c_str() : "");

    if (linkDown()) return lost();
    // The address is set only while it is still empty, so a later login keeps the one found first.
    // For location HK the gateway is asked for it; for other locations the request brings it
    // along.
    if (m_bootInfo != nullptr && m_bootInfo->messagingServer().empty()) {
        if (request.locationCode == L"HK") {
            // The user is told what the login waits for while the gateway takes its time.
            postProgress(kStageMessagingAddress);
            m_bootInfo->setMessagingServer(
                m_binding.GetQMXIP("HKFEFeed", m_bootInfo->networkKind().c_str()));
        } else {
            m_bootInfo->setMessagingServer(ToUtf8String(request.locationAddress));
        }
    }

    {
        // m_userName changes only after the steps above have passed. A failed login leaves the
        // earlier name in place.
        std::lock_guard lock(m_stateLock);
        m_userName = user;
    }
    std::fill(secret.begin(), secret.end(), '\0');
    postLoginResult(L"P", L"Login Success");
    return true;
}

// The relogin is the client library's reconnection made of the exports the first login uses, so
// that its answer is read as the first login's is: the library's own reconnection counts the
// link back whatever the gateway answers.
GatewayReconnector::Outcome SessionManager::relogin(const std::string& user,
                                                    const std::string& password) {
    using Outcome = GatewayReconnector::Outcome;
    {
        std::lock_guard lock(m_linkLock);
        // m_ending is tested with m_linkLock already held, and the lock stays held until the new
        // connection is made and its id stored. Testing before taking the lock would leave a gap
        // in which the end could be missed.
        if (m_ending.load()) return Outcome::kEnd;
        const std::string address = m_binding.GetConnectAddress();
        // The state handler is told of the reopening only for the length of ConnectToServer, and
        // the flag must be taken back before the checks below run. Without a handler both calls
        // are skipped.
        if (m_stateHandler) m_stateHandler->SetReopening(true);
        const std::string id = m_binding.ConnectToServer(address.c_str());
        if (m_stateHandler) m_stateHandler->SetReopening(false);
        // m_stateLock is taken while m_linkLock is held. Code that needs both must take them in
        // this order, or the two threads can block each other.
        std::lock_guard state(m_stateLock);
        m_sessionId = id;
    }
    // The gateway calls can wait for long, so the end is looked for again after each of the two
    // slow ones. Otherwise a relogin could go on while the session manager is closing.
    if (m_ending.load()) return Outcome::kEnd;
    // kUnreached means that no link came about at all. kFailed, used further down, means that the
    // link was there but the login on it was not completed.
    if (!m_binding.CheckNetwork()) {
        log("reconnect", "the gateway cannot be reached");
        return Outcome::kUnreached;
    }
    const std::string computer = ComputerName();
    const std::string answer =
        m_binding.CheckLogin(user.c_str(), password.c_str(), computer.c_str(), 1);
    // Kept at once, before CheckNetwork is called further down, so that it surely speaks of the
    // login.
    const bool answered = m_binding.LastCallAnswered();
    if (m_ending.load()) return Outcome::kEnd;
    // Silence must be sorted out before the answer is compared. An unanswered call would also
    // differ from "P", and a slow gateway would then be handled as a refused password and end the
    // reconnection.
    if (!answered) {
        log("reconnect", "the gateway did not answer the login");
        return Outcome::kFailed;
    }
    if (answer != "P") {
        refuseRelogin(answer);
        return Outcome::kEnd;
    }
    // An accepted login does not count as back if the link has gone again in the meantime; the
    // outcome is then a failure like silence.
    if (!m_binding.CheckNetwork()) {
        log("reconnect", "the link was lost after the login");
        return Outcome::kFailed;
    }
    return Outcome::kBack;
}

// The rule only bites when the network kind is "I" and the network value is something else. Then
// user type 2 is decided by its flag, type 0 by Network.ini, and other types pass. With no store
// the type stays 1, which passes.
bool SessionManager::officeOnlyAllowed() const {
    if (m_bootInfo == nullptr) return true;
    if (m_bootInfo->networkKind() != "I" || m_bootInfo->networkValue() == "I") return true;
    std::int32_t type = 1;
    bool flag = false;
    if (m_referenceStore != nullptr) {
        const entity::AccountProfile* profile = m_referenceStore->getProfileBlock();
        // Type and flag are copied under one read lock, so they come from the same state of the
        // profile. The lock is gone before the file is read.
        RecordReadLock lock(profile->lock);
        type = profile->userType;
        flag = profile->userTypeFlag;
    }
    if (type == 2) return flag;
    if (type != 0) return true;
    const std::wstring folder = GetAppSettingsFolder();
    if (folder.empty() || !DirectoryExists(folder)) return false;
    ::vexa::platform::IniFile ini;
    if (!ini.Load(ToUtf8String(folder + L"/Network.ini"))) return false;
    std::wstring value;
    ConvertUtf8ToWide(ini.GetString("NetworkConfig", "NetworkUAT"), value);
    if (value.size() > 1024) value.resize(1024);
    return value == L"I";
}

// ---- data load ----

void SessionManager::doUserDataLoad() {
    const std::int32_t language = m_language.load();
    // Language 1 gives "G" with flag 1, language 2 gives "C" with flag 0, and the rest give "E"
    // with flag 0. The text code goes to the agreement and message calls, the flag to the contract
    // information.
    const char* code = language == 1 ? "G" : language == 2 ? "C" : "E";
    const std::int32_t languageFlag = language == 1 ? 1 : 0;
    // The pointer below and the copy of it in the lambda point into this string, so it has to live
    // until the load ends.
    const std::string user = userName();
    const char* u = user.c_str();
    ReferenceStore* store = m_referenceStore;
    log("doUserDataLoad", "begin");
    // The count catches a link that dropped and came back during the load. If it was 3 at the
    // start and a loss made it 4, m_connected may be true again, but 3 is not 4 and the load stops
    // instead of mixing two sessions.
    const std::uint32_t losses = m_linkLosses.load();
    // A call that got no answer because the link closed is seen at once: the client library
    // knows of the closed link before its notice reaches this library.
    auto up = [this, losses]() {
        return m_connected.load() && m_linkLosses.load() == losses &&
               (m_binding.LastCallAnswered() || m_binding.CheckNetwork());
    };
    // Adds m_loggedIn to the link test, so clearing that flag stops the load even while the link
    // is up.
    auto link = [this, up]() { return up() && m_loggedIn.load(); };
    auto end = [this, up]() {
        // A load the link's loss stopped is told: the dialog would wait for it forever.
        if (!up() && m_loggedIn.exchange(false))
            postLoginResult(kLoginLinkLost, L"The link to the server was lost");
        log("doUserDataLoad", "end");
    };
    // A list the login cannot go without that the gateway did not send ends the load.
    auto missing = [this, up, u](const wchar_t* failure) {
        // Returns false when the link is gone too, so that end() reports the link loss instead.
        // When it returns true, m_loggedIn is already false, and the exchange in end() then keeps
        // a second message from being posted.
        if (m_binding.LastCallAnswered() || !up()) return false;
        // The session ends, so that the next login is no double login.
        m_binding.LogOut(u);
        m_loggedIn.store(false);
        postLoginResult(failure, L"The server did not answer");
        return true;
    };
    if (store == nullptr) return end();

    // The answer is held in a variable so that silence can be detected before anything reaches the
    // store. Passed on directly, an unanswered call would be stored as an empty agreement.
    const std::string agreement = m_binding.GetAgreement(code);
    if (missing(kLoginNoAgreement)) return end();
    store->setAgreement(Wide(agreement));
    // The stages are posted in the order 1, 2, 103, 102, 104, 3. The numbers are labels, not a
    // rising count, so a receiver must not compare them by size.
    postProgress(1);
    if (!up()) return end();

    // The number and the record type belong together and must be changed together; 281 stands with
    // the same record in the login and in the password change. The callback runs once for each
    // decoded record, before decodeEach returns.
    decodeEach<entity::GetMessageResponse>(
        174, m_binding.GetMessageC(0, code),
        [store](const entity::GetMessageResponse& r) { store->onMessage(r); });
    postProgress(2);
    postProgress(103);
    // This test follows the calls so that a lost link ends the load here and not after a wait on
    // each remaining call. A single silent call with the link still up does not stop it: the load
    // goes on without that list.
    if (!link()) return end();

    decodeEach<entity::PermissionResponse>(
        185, m_binding.GetPermission(u),
        [store](const entity::PermissionResponse& r) { store->onPermission(r); });
    if (!link()) return end();

    store->setMaxOrderQuantity(m_binding.GetMaxDContract(u));
    if (!link()) return end();

    decodeEach<entity::ForeignFuturesResponse>(
        223, m_binding.FFGetDefaultContract(),
        [store](const entity::ForeignFuturesResponse& r) { store->onForeignFuture(r); });
    if (!link()) return end();

    decodeEach<entity::FFGetAcctResponse>(
        216, m_binding.FFGetAcct(u, storedUserType()),
        [store](const entity::FFGetAcctResponse& r) { store->onForeignAccount(r); });
    if (!link()) return end();

    // When the option download is skipped no call is made, so there is no new link test either;
    // the one just above still holds.
    if (!m_skipForeignOptionDownload) {
        decodeEach<entity::FFGetOptionContractResponse>(
            232, m_binding.FFGetOptionContractCompact(""),
            [store](const entity::FFGetOptionContractResponse& r) { store->onOptionContract(r); });
        if (!link()) return end();
    }

    decodeEach<entity::FFGetOrderTypeResponse>(
        248, m_binding.FFGetOrderType(),
        [store](const entity::FFGetOrderTypeResponse& r) { store->onOrderType(r); });
    if (!link()) return end();

    decodeEach<entity::FFGetSpreadResponse>(
        226, m_binding.FFGetSpread(),
        [store](const entity::FFGetSpreadResponse& r) { store->onSpread(r); });
    if (!link()) return end();

    decodeEach<entity::InitFFStrikePriceDecimal_WithExRepsonse>(
        391, m_binding.initFFStrikePriceDecimal_WithEx(),
        [store](const entity::InitFFStrikePriceDecimal_WithExRepsonse& r) {
            store->onStrikeDecimalsEx(r);
        });
    if (!link()) return end();

    decodeEach<entity::FFGetValPerPointResponse>(
        265, m_binding.FFGetValPerPoint_WithEx(),
        [store](const entity::FFGetValPerPointResponse& r) { store->onValuePerPoint(r); });
    if (!link()) return end();

    decodeEach<entity::FFGetContractInfo_WithExResponse>(
        390, m_binding.FFGetContractInfo_WithEx(languageFlag),
        [store](const entity::FFGetContractInfo_WithExResponse& r) {
            store->onForeignContractInfoEx(r);
        });
    if (!link()) return end();

    // These orders go to the assets manager, not to the store. The returned verdict is not used
    // here: the link test after it decides whether the load goes on, as with the other lists.
    recoverForeignOrders(user);
    if (!link()) return end();

    decodeEach<std::wstring>(224, m_binding.FFGetTradableContract(),
                             [store](const std::wstring& r) { store->onTradableContract(r); });
    if (!link()) return end();

    decodeEach<entity::FFGetLastTradingDate_WithExResponse>(
        392, m_binding.FFGetLastTradingDate_WithEx(),
        [store](const entity::FFGetLastTradingDate_WithExResponse& r) {
            store->onForeignTradingDateEx(r);
        });
    postProgress(102);
    if (!link()) return end();

    const bool supervisor = ParseBoolText(Wide(m_binding.CheckSupervisor(u)));
    // Stored for both outcomes, so that a login by an ordinary user clears the mark a supervisor's
    // login left in the same store.
    store->setSupervisor(supervisor);
    if (supervisor) {
        if (!link()) return end();
        decodeEach<std::wstring>(254, m_binding.SUV_GetAllLogin_AHFT(),
                                 [store](const std::wstring& r) { store->onSupervisedLogin(r); });
        decodeEach<std::wstring>(143, m_binding.GetEstablishClient_BlackList(),
                                 [store](const std::wstring& r) { store->onBlackListedClient(r); });
        if (!link()) return end();
    }

    decodeEach<entity::LocalContractSettlementPriceResponse>(
        164, m_binding.GetContracts(),
        [store](const entity::LocalContractSettlementPriceResponse& r) {
            store->onLocalContract(r);
        });
    if (!link()) return end();

    decodeEach<entity::LocalContractMultiplierResponse>(
        152, m_binding.GetContractMultiplier(),
        [store](const entity::LocalContractMultiplierResponse& r) {
            store->onContractMultiplier(r);
        });
    if (!link()) return end();

    decodeEach<entity::GetDefaultContractsResponse>(
        165, m_binding.GetDefaultContracts(),
        [store](const entity::GetDefaultContractsResponse& r) { store->onDefaultContract(r); });
    if (!link()) return end();

    decodeEach<entity::GetStockFutureNameResponse>(
        204, m_binding.GetStockFutureName(),
        [store](const entity::GetStockFutureNameResponse& r) { store->onStockFutureName(r); });
    if (!link()) return end();

    // The second list the load cannot do without, besides the agreement. Only silence ends the
    // load; an answer that holds no accounts is accepted.
    const std::string accounts = m_binding.GetAcct(u);
    if (missing(kLoginNoAccounts)) return end();
    decodeEach<entity::GetAcctResponse>(
        158, accounts, [store](const entity::GetAcctResponse& r) { store->onLocalAccount(r); });
    if (!link()) return end();

    decodeEach<entity::GetDoneOrderInfoResponse>(
        207, m_binding.GetDoneOrderInfo(u),
        [store](const entity::GetDoneOrderInfoResponse& r) { store->onDoneOrderInfo(r); });
    if (!link()) return end();

    decodeEach<entity::GetStockFutureLotSizeResponse>(
        129, m_binding.GetStockFutureLotSize(),
        [store](const entity::GetStockFutureLotSizeResponse& r) {
            store->onStockFutureLotSize(r);
        });
    if (!link()) return end();

    decodeEach<entity::GetExchRateResponse>(
        252, m_binding.GetExchRate(),
        [store](const entity::GetExchRateResponse& r) { store->onExchangeRate(r); });
    postProgress(104);
    if (!link()) return end();

    recoverLocalOrders(user);
    if (!link()) return end();

    store->setInterestRate(m_binding.GetInterestRate());
    if (!link()) return end();

    decodeEach<entity::CMESubscriptionResponse>(
        15, m_binding.GetCMESubscription(u),
        [store](const entity::CMESubscriptionResponse& r) { store->onCMESubscription(r); });
    if (!link()) return end();

    decodeEach<entity::GetMarginTableResponse>(
        210, m_binding.GetMarginTable(),
        [store](const entity::GetMarginTableResponse& r) { store->onMarginTable(r); });
    if (!link()) return end();

    decodeEach<entity::GetLastTradingDateResponse>(
        178, m_binding.GetLastTradingDate(),
        [store](const entity::GetLastTradingDateResponse& r) { store->onLocalTradingDate(r); });
    if (!link()) return end();

    decodeEach<entity::GetOpenInterestResponse>(
        188, m_binding.GetOpenInterest(),
        [store](const entity::GetOpenInterestResponse& r) { store->onOpenInterest(r); });
    if (!link()) return end();

    decodeEach<entity::GetIndexPreviousClosingResponse>(
        202, m_binding.GetIndexPreviousClosing(),
        [store](const entity::GetIndexPreviousClosingResponse& r) {
            store->onIndexPreviousClosing(r);
        });
    if (!link()) return end();

    store->setServerTime(Wide(m_binding.GetServerTime()));
    // The login is completed only if the link and the logged-in flag lasted through the last call.
    // The final stage and end() follow in both cases, and end() tells the user if the link was
    // lost.
    if (link()) completeLogin();
    postProgress(3);
    end();
}

// ---- password change and order recovery ----

void SessionManager::doPasswordChange(const SessionMessage::UserChangePasswordRequest& request) {
    const std::string user = ToUtf8String(request.userId);
    std::string securityCode = ToUtf8String(request.securityCode);
    std::string oldPassword = ToUtf8String(request.oldPassword);
    std::string newPassword = ToUtf8String(request.newPassword);
    log("doPasswordChange", "begin");
    // The checks sit in a lambda called on the spot, so that each return leaves only the lambda.
    // The wiping of the secrets and the closing log line below then run on all of these paths.
    [&]() {
        if (request.verifySecurityCode != 0) {
            // With a security code the old password is not checked separately, but ChangePwd still
            // sends it. This is the second request of the exchange: the first, without a code,
            // ended below by asking for the second factor.
            if (m_binding.TwoFA_VerifyPasscode(user.c_str(), securityCode.c_str()) != "T") {
                postPasswordResult(L"SECURITY_CODE_MISMATCH", L"Security code error");
                return;
            }
        } else {
            const std::string computer = ComputerName();
            if (m_binding.CheckLogin(user.c_str(), oldPassword.c_str(), computer.c_str(), 0) !=
                "P") {
                // No answer is no verdict on the old password: nothing was changed.
                if (!m_binding.LastCallAnswered())
                    postPasswordResult(L"NO_ANSWER", L"No answer: the password was not changed");
                else
                    postPasswordResult(L"PASSWD_WRONG", L"The old password is not correct");
                return;
            }
            const std::string twoFactor = m_binding.TwoFA_CheckUserExist(user.c_str());
            // The second factor is asked for through the login result, and no password result is
            // posted on this path. Nothing has been changed yet; the user must send the request
            // again with the code.
            if (twoFactor != "Pass") {
                if (twoFactor == "Suspend") {
                    postLoginResult(L"2FA", L"Suspend");
                } else {
                    entity::TwoFA_CheckUserExistResponse qr;
                    decodeEach<entity::TwoFA_CheckUserExistResponse>(
                        281, twoFactor,
                        [&qr](const entity::TwoFA_CheckUserExistResponse& r) { qr = r; });
                    postLoginResult(L"2FA", qr.text1, qr.text2);
                }
                return;
            }
        }
        if (m_binding.ChangePwd(user.c_str(), oldPassword.c_str(), newPassword.c_str()) == "P") {
            postPasswordResult(L"CHANGED", L"Change password successfully");
        } else if (!m_binding.LastCallAnswered()) {
            // The change may have been made: only the next login can tell.
            postPasswordResult(L"NOT_CONFIRMED", L"Change password not confirmed");
        } else {
            postPasswordResult(L"FAIL_CHANGED", L"Change password failed");
        }
    }();
    // The list holds pointers on purpose: an initializer list of strings would hold copies, and
    // the wiping would clear those and leave the originals.
    for (std::string* secret : {&securityCode, &oldPassword, &newPassword}) {
        std::fill(secret->begin(), secret->end(), '\0');
    }
    log("doPasswordChange", "end");
}

void SessionManager::doOrderRecovery(bool fetch) {
    // Without a fetch the gateway is not asked: the lists already held are published again, and
    // the recovery time is reset only if that reports success. m_recoveryClaimed is left alone,
    // since it belongs to a fetch.
    if (!fetch) {
        if (m_assetsManager && m_assetsManager->publishOrderLists())
            m_assetsManager->resetRecoveryTime();
        return;
    }
    // Stays false when the link is down or there is no assets manager, so the host is still told
    // of the outcome and does not wait in vain.
    bool answered = false;
    if (m_connected.load() && m_assetsManager) {
        const std::string user = userName();
        // Both recoveries run before their results are combined. Writing the two calls directly
        // around && would skip the local one whenever the foreign one got no answer.
        const bool foreign = recoverForeignOrders(user);
        const bool local = recoverLocalOrders(user);
        answered = foreign && local;
    }
    if (!answered) log("order recovery", "the gateway did not answer: the books may lack orders");
    // Released before the host hears of it: a request the host makes before it hears the
    // outcome has joined this fetch, one made after starts a new fetch.
    m_recoveryClaimed.store(false);
    post(std::make_shared<entity::NotifyMessage>(entity::kNotifyOrderRecovery, answered));
}

// The result says whether the gateway answered, not whether there were orders. Silence gives
// false; an empty answer gives true.
bool SessionManager::recoverForeignOrders(const std::string& user) {
    const std::string answer = m_binding.FFAllOrder_By_UserId(user.c_str(), storedUserType());
    if (!m_binding.LastCallAnswered()) {
        log("order recovery", "no answer to the foreign recovery: foreign order book kept");
        return false;
    }
    const auto orders = decodeList<entity::FFAllOrder_By_UserIdResponse>(276, answer);
    if (!m_assetsManager) return true;
    // An empty list is not handed on, so a recovery does not clear a book that already holds
    // orders. It still counts as answered, because the gateway did reply.
    if (orders.empty()) {
        log("order recovery", "no foreign orders in the answer: foreign order book kept");
        return true;
    }
    m_assetsManager->recoverForeignOrders(orders);
    return true;
}

// Follows the same rules as the foreign recovery, for the other book: silence gives false, an
// empty list keeps the book and gives true, and only a list with orders reaches the assets
// manager.
bool SessionManager::recoverLocalOrders(const std::string& user) {
    const std::string answer = m_binding.RecoverOrders_VEXA_AHFT(user.c_str());
    if (!m_binding.LastCallAnswered()) {
        log("order recovery", "no answer to the local recovery: local order book kept");
        return false;
    }
    const auto orders = decodeList<entity::RecoverOrders_VEXA_AHFTRespsonse>(244, answer);
    if (!m_assetsManager) return true;
    if (orders.empty()) {
        log("order recovery", "no local orders in the answer: local order book kept");
        return true;
    }
    m_assetsManager->recoverLocalOrders(orders);
    return true;
}

// ---- queries ----

void SessionManager::doAssetsQuery(const SessionMessage::AssetsQueryRequest& request, bool linkUp) {
    // A single request is handled as a list of one, so both forms share one path and one set of
    // rules.
    doAssetsQuery(std::vector<SessionMessage::AssetsQueryRequest>{request}, linkUp);
}

// Serves several requests with one round of gateway calls. Account and the local flag are read
// from the first request only, so the caller must group requests that agree on both. Each request
// gets its own callbacks under its own cookie.
void SessionManager::doAssetsQuery(const std::vector<SessionMessage::AssetsQueryRequest>& requests,
                                   bool linkUp) {
    AssetsManager* assets = m_assetsManager.get();
    if (assets == nullptr || requests.empty()) return;
    const std::wstring& wide = requests.front().account;
    const std::string account = ToUtf8String(wide);
    const char* a = account.c_str();
    bool balances = false, positions = false, positionsT = false;
    // Collects what at least one request wants. For a local account, requests for balances, for
    // positions, and for positions with positionsT need three gateway calls here, where one by one
    // they would take four. positionsT counts only together with positions.
    for (const auto& r : requests) {
        balances = balances || r.balances != 0;
        positions = positions || r.positions != 0;
        positionsT = positionsT || (r.positions != 0 && r.positionsT != 0);
    }
    // An empty text is the gateway's answer "none" or no answer at all (time-out, lost link);
    // the client library tells them apart for this thread, and only the latter says it failed.
    // Without the link nothing is asked, and nothing is answered.
    struct Part {
        std::string answer;
        bool answered = false;
    };
    // The verdict is read right after the call, before the next one replaces it. With the link
    // down the part stays empty and unanswered, and the callbacks below still come, marked as
    // failed.
    auto ask = [&](auto&& call) {
        Part part;
        if (!linkUp) return part;
        part.answer = call();
        part.answered = m_binding.LastCallAnswered();
        return part;
    };
    if (requests.front().local != 0) {
        // The call with "F" feeds the callbacks marked false and the one with "T" those marked
        // true. A part nobody asked for stays empty and is not reported, because the loop below
        // tests the same flags for each request.
        const Part all = positions ? ask([&] { return m_binding.GetAvgPrice(a, "F"); }) : Part{};
        const Part day = positionsT ? ask([&] { return m_binding.GetAvgPrice(a, "T"); }) : Part{};
        const Part money =
            balances ? ask([&] { return m_binding.GetAllBalance_MultiCurr(a); }) : Part{};
        for (const auto& r : requests) {
            if (r.positions != 0) {
                assets->onAvgPrice(wide, false, r.cookie, all.answered,
                                   decodeList<entity::GetAvgPriceResponse>(168, all.answer));
                if (r.positionsT != 0) {
                    assets->onAvgPrice(wide, true, r.cookie, day.answered,
                                       decodeList<entity::GetAvgPriceResponse>(168, day.answer));
                }
            }
            if (r.balances != 0) {
                assets->onAllBalance(
                    wide, entity::GetAllowanceResponse{}, r.cookie, money.answered,
                    decodeList<entity::GetAllBalance_MultiCurrResponse>(240, money.answer));
            }
        }
        return;
    }
    Part allowance, equity, futures, options;
    if (balances) {
        allowance = ask([&] { return m_binding.FFGetAllowance(a); });
        equity = ask([&] { return m_binding.FFGetEquity(a); });
    }
    if (positions) {
        // The same call serves both lists: 1 asks for futures and 2 for options. The answers have
        // different record layouts, hence the two decoder numbers below, and each carries its own
        // verdict, so one list can fail while the other is shown.
        futures = ask([&] { return m_binding.FFGetOpenPosition_WithLME(a, 1); });
        options = ask([&] { return m_binding.FFGetOpenPosition_WithLME(a, 2); });
    }
    for (const auto& r : requests) {
        if (r.balances != 0) {
            // Starts cleared for each request, and storeAllowance folds the decoded records into
            // it one by one, so figures from one request do not run into the next.
            entity::FFGetAllowanceResponse limit{};
            decodeEach<entity::FFGetAllowanceResponse>(
                268, allowance.answer, [&limit](const entity::FFGetAllowanceResponse& record) {
                    GatewayDecoderHub::storeAllowance(limit, record);
                });
            // Without the allowance the figures would be shown with a wrong allowance of 0.
            assets->onForeignEquity(wide, limit, r.cookie, allowance.answered && equity.answered,
                                    decodeList<entity::FFGetEquityResponse>(220, equity.answer));
        }
        if (r.positions != 0) {
            assets->onForeignFuturesPositions(
                wide, r.cookie, futures.answered,
                decodeList<entity::FFGetOpenPosition_WithLME_FFResponse>(10249, futures.answer));
            assets->onForeignOptionPositions(
                wide, r.cookie, options.answered,
                decodeList<entity::FFGetOpenPosition_WithLME_FFOResponse>(10250, options.answer));
        }
    }
}

// The request is sent for the logged-in user, and nothing is posted from here, whatever the call
// brings.
void SessionManager::doQuoteRequest(const SessionMessage::ContractPriceQuoteRequest& request) {
    const std::string user = userName();
    m_binding.QuoteRequest(ToUtf8String(request.contractCode).c_str(), user.c_str());
}

void SessionManager::doRollTradeQuery(const std::wstring& text) {
    const std::string answer = m_binding.RollTradeInfo(ToUtf8String(text).c_str());
    // The message is created before decoding and posted in any case. When no record decodes, it
    // goes out with the query text and no positions, so the asker still hears back.
    auto message = std::make_shared<entity::RollTradeInfoQueryResultMessage>(text);
    decodeEach<entity::TradePositionInfo>(
        206, answer, [&message](const entity::TradePositionInfo& r) {
            // Each record is copied into its own shared object, because the position lives on in
            // the message after the callback's reference has ended.
            message->positions.push_back(frontend::TradePositionImpl::CreateFromRecord(
                std::make_shared<const entity::TradePositionInfo>(r)));
        });
    post(std::make_shared<entity::NotifyMessage>(message));
}

void SessionManager::doPositionEval(const SessionMessage::PositionEvalRequest& request) {
    std::string contracts;
    if (request.params && m_referenceStore != nullptr) {
        const std::uint32_t count = request.params->count();
        for (std::uint32_t i = 0; i < count; ++i) {
            // Declared inside the loop, so each round starts with an empty pointer and a failed
            // item cannot reuse the position before it.
            qmx::ZqSharedPtrT<ITradePosition> position;
            // A position that cannot be read, whose contract is unknown or whose type is not F, C
            // or P is left out without a word. The margin then covers the remaining positions
            // only.
            if (request.params->item(i, std::addressof(position)) != 0 || !position) continue;
            const std::wstring code = Text(position->getContractCode());
            std::uint8_t local = 0, tradable = 0, type = 0;
            if (m_referenceStore->getContractTypeInfo(code, &local, &tradable, &type) != 0)
                continue;
            if (type != 'F' && type != 'C' && type != 'P') continue;
            // Each position adds four fields, and each field, the last one too, is followed by the
            // separator. Code ABC of type F gives ABC~:~n1~:~n2~:~F~:~ with its two numbers for n1
            // and n2, and the next position follows directly.
            contracts += ToUtf8String(code) + "~:~" + std::to_string(position->getNumber1().value) +
                         "~:~" + std::to_string(position->getNumber2().value) + "~:~" +
                         static_cast<char>(type) + "~:~";
        }
    }
    double margin = 0.0;
    // With no usable position the gateway is not asked and the margin stays 0. The result is
    // posted all the same, so the cookie gets its answer.
    if (!contracts.empty()) {
        const std::string user = userName();
        margin = m_binding.GetMarginByMarginCalculator(user.c_str(), contracts.c_str());
    }
    post(std::make_shared<entity::NotifyMessage>(
        frontend::PositionEvalResultImpl::Create(request.cookie, margin)));
}

void SessionManager::doSupervisorLimitQuery(
    const SessionMessage::SupervisorLimitQueryRequest& request) {
    // Without the store, the assets manager or a known contract the query ends here, and no
    // callback is made for its cookie.
    if (m_referenceStore == nullptr || !m_assetsManager) return;
    std::shared_ptr<entity::ContractInfo> contract;
    if (m_referenceStore->findContract(request.text1, &contract) != 0 || !contract) return;
    char type = 0;
    {
        // The record is locked just for reading the type, so the lock is not held during the
        // gateway calls below.
        RecordReadLock lock(contract->lock);
        type = contract->type;
    }
    // Type C gives 1 whatever the flag, and P gives 0. Only F depends on the flag: 1 when it is
    // set, 0 when it is not.
    const std::int32_t delta =
        request.flag != 0 ? (type == 'F' || type == 'C' ? 1 : 0) : (type == 'C' ? 1 : 0);
    const std::string account = ToUtf8String(request.text2);
    // The reference store keeps no roll flag on its contract records, so the plain
    // multi-currency balance is asked.
    decodeEach<entity::SGetAllBalance_MultiCurrResponse>(
        261, m_binding.SGetAllBalance_MultiCurr(account.c_str(), delta),
        [&](const entity::SGetAllBalance_MultiCurrResponse& r) {
            m_assetsManager->onSupervisorBalance(request.text2, request.cookie, r);
        });
    // The equity is asked for the logged-in user but reported under the account and cookie of the
    // request, so the receiver can match it with the balance above. If an answer holds no record,
    // its callback does not come.
    const std::string user = userName();
    decodeEach<entity::GetSupervisorEquityResponse>(
        132, m_binding.GetSupervisorEquity(user.c_str()),
        [&](const entity::GetSupervisorEquityResponse& r) {
            m_assetsManager->onSupervisorEquity(request.text2, request.cookie, r);
        });
}

void SessionManager::doServerTimeQuery(std::int32_t tag) {
    // The steady clock is used because a change of the system time during the call would distort
    // the measured span.
    const std::uint64_t startMs = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    const std::string answer = m_binding.GetServerTime();
    // The local time is filled in first, so the structure holds a full date and time before the
    // server's text is parsed into it.
    SYSTEMTIME time = ::vexa::platform::GetLocalTime();
    ParseServerTime(Wide(answer), time);
    const std::uint64_t endMs = ::vexa::platform::CurrentClock().SteadyMilliseconds();
    // Half the round trip is added for the way back, in whole seconds and rounded down twice. 5400
    // ms becomes 5 seconds and then 2; a round trip under 2000 ms adds nothing.
    const std::int64_t half = static_cast<std::int64_t>((endMs - startMs) / 1000) / 2;
    SYSTEMTIME adjusted = time;
    // If the seconds cannot be added, the time is sent without the correction.
    if (!AddSeconds(time, half, adjusted)) adjusted = time;
    post(std::make_shared<entity::NotifyMessage>(
        frontend::QueryServerTimeResultImpl::Create(tag, adjusted)));
}

void SessionManager::doStopOrderQuery(const SessionMessage::StopOrderQueryRequest& request) {
    const std::string answer = m_binding.RecoverStopOrders_AHFT(ToUtf8String(request.text).c_str());
    // An empty answer is "no stop order left"; only no answer (time-out, lost link) fails.
    const bool answered = m_binding.LastCallAnswered();
    const auto records = decodeList<entity::RecoverStopOrders_AHFTResponse>(243, answer);
    // The verdict goes along with the records, so the receiver can tell an empty list from a
    // failed query.
    if (m_assetsManager)
        m_assetsManager->onStopOrders(answered, request.text, request.cookie, records);
}

// ---- approvals, SMS and margin calls ----

void SessionManager::doApproveOrder(const SessionMessage::ApproveOrderRequest& request,
                                    bool approve) {
    // This test also covers the order's use further down, where it is dereferenced without another
    // check.
    if (!request.order) return;
    const std::string user = userName();
    const std::wstring number = Text(request.order->getOrderNumber());
    // An order number that does not parse would approve some other order: nothing is sent.
    const auto orderNumber = ParseIntText(std::wstring_view(number));
    if (!orderNumber) {
        log(approve ? "doApproveOrder" : "doRejectOrder",
            "order number is not a number: " + ToUtf8String(number));
        return;
    }
    // Written before the decision is sent, so the attempt is on record even if the gateway then
    // stays silent and the approval log below is skipped.
    m_binding.LogData(approve ? "Approval Order" : "Reject Order", user.c_str(),
                      ToUtf8String(request.text1).c_str(), ToUtf8String(request.text3).c_str());
    const std::string reason = ToUtf8String(request.reason);
    // User u1 with the reason "limit ok" gives the remark "Approved by u1 - limit ok". With no
    // reason the text ends after the dash.
    const std::string remark = (approve ? "Approved by " : "Rejected by ") + user + " - " + reason;
    const bool outcome =
        approve ? m_binding.ApproveOrder_WIthLimit(*orderNumber, remark.c_str(), user.c_str())
                : m_binding.RejectOrder_WithLimit(*orderNumber, remark.c_str(), user.c_str());
    if (!m_binding.LastCallAnswered()) {
        // Sent and never answered: the gateway may have carried it out, so the approval log is
        // not told it failed; the order's status in the books settles it.
        log(approve ? "doApproveOrder" : "doRejectOrder",
            "no answer: the outcome is unknown for order " + ToUtf8String(number));
        return;
    }
    // From here on the gateway has answered, so a false outcome is a real refusal and may be
    // logged as "Failed". This log call must stay behind the test of LastCallAnswered, which would
    // otherwise speak of the log call and not of the decision.
    const IOrderDetail& order = *request.order;
    m_binding.WriteApproveLog(approve ? "Approve" : "Reject", outcome ? "Successful" : "Failed",
                              *orderNumber, ToUtf8String(Text(order.getContractCode())).c_str(),
                              order.getInteger1().value, order.getInteger3().value,
                              ToUtf8String(Text(order.getText4())).c_str(),
                              ToUtf8String(Text(order.getText9())).c_str(),
                              ToUtf8String(request.text4).c_str(), user.c_str(), reason.c_str());
}

void SessionManager::doSMSSend(const SessionMessage::SMSSendRequest& request) {
    // Stays false without an order. The result message is posted either way with the request's
    // text and order, so the sender always learns the outcome.
    bool outcome = false;
    if (request.order) {
        const IOrderDetail& order = *request.order;
        outcome = m_binding.SMSNotify(
            ToUtf8String(Text(order.getReferenceNumber())).c_str(),
            order.getInteger1().value == 0 ? "A" : "B",
            ToUtf8String(Text(order.getContractCode())).c_str(), order.getNumber2().value,
            order.getInteger3().value, ToUtf8String(Text(order.getText4())).c_str(),
            ToUtf8String(Text(order.getText9())).c_str(), ToUtf8String(request.text).c_str());
    }
    post(std::make_shared<entity::NotifyMessage>(
        std::make_shared<entity::SMSSendResultMessage>(request.text, request.order, outcome)));
}

// The flag is turned round on its way to the gateway: a set flag4 sends "F", a cleared one "T".
void SessionManager::doMarginCallListQuery(const SessionMessage::MarginCallListRequest& request) {
    const std::string user = userName();
    const std::string answer = m_binding.GetMarginCallList_WithNetOptValue(
        user.c_str(), storedUserType(), request.flag4 != 0 ? "F" : "T", "");
    // An empty answer is "no margin call"; only no answer (time-out, lost link) fails.
    const bool success = m_binding.LastCallAnswered();
    const auto records = decodeList<entity::GetMarginCallList_WithNetOptValueResponse>(283, answer);
    if (m_assetsManager) m_assetsManager->onMarginCallList(request.cookie, success, records);
}

void SessionManager::doMarginCallSMS(const SessionMessage::SMSMargingCallSendRequest& request) {
    const std::string user = userName();
    // The texts go out as text2, text3, text1; the numbering of the request is not the order of
    // the call's arguments. Nothing is posted back.
    m_binding.SMSMarginCall(ToUtf8String(request.text2).c_str(),
                            ToUtf8String(request.text3).c_str(),
                            ToUtf8String(request.text1).c_str(), user.c_str());
}

void SessionManager::doMarginCallRemark(
    const SessionMessage::InputMarginCallRemarkRequest& request) {
    const std::string user = userName();
    // The two flags travel as the texts "T" and "F", and the logged-in user is added as the one
    // who enters the remark. As with the SMS above, no result is reported.
    m_binding.InputMarginCallRemark(
        ToUtf8String(request.text1).c_str(), TrueFalse(request.flag1 != 0),
        TrueFalse(request.flag2 != 0), ToUtf8String(request.text2).c_str(),
        ToUtf8String(request.text3).c_str(), request.amount, user.c_str());
}

}  // namespace dorvane::vexa::api
