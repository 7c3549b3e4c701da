#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "api/include/IAgent.h"
#include "api/include/IOrderDetail.h"
#include "gui/controls/UIMetrics.h"

// The rules of the done-order notice: what it shows of a filled order, who may send an SMS
// about it, and which typed numbers may be sent.
namespace dorvane::vexa::frontend {

inline constexpr int kTextDoneTitle = 5600;
inline constexpr int kTextDoneContract = 5601;
inline constexpr int kTextDoneExecutedPrice = 5602;
inline constexpr int kTextDoneQuantity = 5603;
inline constexpr int kTextDoneAccount = 5604;
inline constexpr int kTextDoneClientName = 5605;
inline constexpr int kTextDoneTelephone = 5606;
inline constexpr int kTextDoneSms = 5607;
inline constexpr int kTextDoneOco = 5608;
inline constexpr int kTextDoneSend = 5609;
inline constexpr int kTextSendMessageFailed = 5698;

// The longest telephone number the notice sends to.
inline constexpr std::size_t kMaxSmsNumberLength = 32;

// Users of type 0 and 2 may send the SMS.
bool DoneNoticeAllowsSms(std::int32_t userType);
// Digits and blanks with at most a leading "+", at least one digit, at most
// kMaxSmsNumberLength characters.
bool IsSendableSmsNumber(const std::wstring& number);
// The number the done notice sends to: the typed one without the "-", "(" and ")" people
// write into telephone numbers, when what remains is sendable; none otherwise.
std::optional<std::wstring> SmsNumberToSend(const std::wstring& number);

// The notice offers its OCO button for a local order when the profile allows OCO orders.
bool DoneNoticeOffersOco(const api::IOrderDetail& order, bool allowsOCOOrders);

struct DoneNoticeView {
    bool smsAllowed = false;
    ColorRef background = 0;
    int sideTextId = 0;
    std::wstring typeName;
    std::wstring contract;
    std::wstring executedPrice;  // "0" without one
    std::wstring quantity;
    std::wstring account;
    std::wstring clientName;
    std::wstring telephone;  // also the SMS number
};

DoneNoticeView MakeDoneNoticeView(const api::IOrderDetail& order, api::IAgent* agent,
                                  std::int32_t userType, int language, const UIMetrics& metrics);

}  // namespace dorvane::vexa::frontend
