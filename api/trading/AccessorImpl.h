#pragma once
// Feeds named reply texts (a replayed message export) to the same decoders and receivers that
// live answers reach: the reference store and the trading data manager of the agent.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "api/include/IAccessor.h"
#include "api/trading/AssetsManager.h"
#include "api/trading/decoder/GatewayDecoderHub.h"
#include "framework/ZqSharedPtr.h"

namespace dorvane::vexa::api {

// What the accessor reaches through the agent it serves.
class AccessorHost {
public:
    virtual ReferenceStore& referenceStore() = 0;
    // May be empty (an agent without a manager): the trading rows then do nothing.
    virtual std::shared_ptr<AssetsManager> assetsManager() = 0;
    // Restores a "!!compress" reply into `out`; false, with `out` untouched, when it is not one.
    virtual bool expandCompressedReply(std::string_view text, std::string& out) = 0;

protected:
    ~AccessorHost() = default;
};

class AccessorImpl final : public qmx::ZqSharedObjectImplT<IAccessor> {
public:
    // The agent is held weakly and checked on every delivery: an accessor the host keeps after
    // the agent is gone delivers nothing.
    AccessorImpl(std::weak_ptr<AccessorHost> agent, std::wstring account);

    int deliver(const char* name, const char* text, std::int32_t length) override;

    // Everything one row of the routing table works with.
    struct Delivery {
        ReferenceStore& store;
        AssetsManager* manager;
        AccessorHost& host;
        const GatewayDecoderHub& decoder;
        const std::wstring& account;
        const entity::GetAllowanceResponse& localAllowance;
        entity::FFGetAllowanceResponse& foreignAllowance;
        std::wstring_view text;
        std::string_view raw;
    };

    // Whether a row of the routing table has this name (compared exactly).
    static bool knowsName(std::string_view name);

    ~AccessorImpl() override = default;

private:
    std::weak_ptr<AccessorHost> m_agent;
    GatewayDecoderHub m_decoder;
    const std::wstring m_account;
    const entity::GetAllowanceResponse m_localAllowance{};
    // The last "FFGetAllowance" record; handed on with every later "FFGetEquity".
    entity::FFGetAllowanceResponse m_foreignAllowance{};
};

}  // namespace dorvane::vexa::api
