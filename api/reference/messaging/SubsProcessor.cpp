/*
 * Feeds incoming topic updates to the price store and passes news of them on through two queues.
 * An update stored by onData leaves its code in m_changed, and the worker turns that set into one
 * price batch per tick; order replies skip the store and go straight to the trading data queue.
 * Subscribe calls first queue what the store already holds, then hand the request to the delegate.
 * They work only between initialize and close, and close is final.
 */
#include "api/reference/messaging/SubsProcessor.h"

#include "api/entities/MarketDataPriceDetailImpl.h"
#include "api/entities/ResultImpl.h"
#include "api/include/ApiTypes.h"
#include "api/reference/messaging/MarketDataStore.h"
#include "platform/ClockWait.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

constexpr int kDelegateContext = 1;
// Compared with the sum of the intervals run so far: at 250 ms the 20th tick makes 5000, the first
// sum above 4999, so the contracts are rebooked on every 20th tick.
constexpr unsigned kRebookAfterMs = 4999;

}  // namespace

SubsProcessor::SubsProcessor(IContractLookup* contracts, MarketDataStore* prices,
                             std::shared_ptr<INotificationQueue> notifications,
                             std::shared_ptr<ITradingDataQueue> tradingData, IMessagingLog* logger,
                             ClientDelegator::Environment environment)
    : m_contracts(contracts),
      m_prices(prices),
      m_notifications(std::move(notifications)),
      m_tradingData(std::move(tradingData)),
      m_logger(logger),
      m_delegate(std::make_shared<ClientDelegator>(this, kDelegateContext, logger, contracts,
                                                   std::move(environment))) {
    ::vexa::platform::AddClockObserver(this);
}

SubsProcessor::~SubsProcessor() {
    // A std::thread destroyed while joinable ends the process, so the worker is joined here even
    // when the owner never called close. After an earlier close this finds neither worker nor
    // delegate.
    close();
    ::vexa::platform::RemoveClockObserver(this);
}

void SubsProcessor::OnClockMoved() {
    // Taken so that the notification cannot fall between the worker's test of m_stop and its wait,
    // where it would be lost.
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wake.notify_all();
}

// The delegate while the processor is initialised and not yet closed; null otherwise.
std::shared_ptr<ClientDelegator> SubsProcessor::Ready() {
    // m_initialized stays true after close; it is the moved-out m_delegate that then makes this
    // null. The caller's shared pointer keeps the delegate alive if close runs during its call.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_initialized ? m_delegate : nullptr;
}

int SubsProcessor::initialize(const std::string& server, const std::string& login,
                              const std::string& prefix, bool extraSwitch, int intervalMs) {
    std::shared_ptr<ClientDelegator> delegate;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_initialized) return kErrAlreadyInitialized;
        // Once closed the processor starts nothing again: its owner is shutting down.
        if (m_closed) return kErrNotReady;
        m_initialized = true;
        delegate = m_delegate;
    }
    if (intervalMs < kMinimumIntervalMs) {
        // A zero or negative wait would spin the worker.
        if (m_logger != nullptr)
            m_logger->plainLine("subscription interval " + std::to_string(intervalMs) +
                                " ms raised to " + std::to_string(kMinimumIntervalMs) + " ms");
        intervalMs = kMinimumIntervalMs;
    }
    m_intervalMs = intervalMs;
    // Cuts the login at its first '~': "abc~2" gives "abc". Without one, find returns npos and the
    // whole login is kept.
    const std::string instance = login.substr(0, login.find('~'));
    bool started = false;
    if (delegate) {
        delegate->initialize(server, instance, "http", extraSwitch, prefix);
        started = delegate->opened();
        if (!started && m_logger != nullptr) m_logger->plainLine("messaging client did not start");
    }
    {
        // The client was started without the lock, so m_closed is tested again. close sets m_stop
        // only for a worker it finds, so one started after it would run on.
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // A close that ran meanwhile has taken what there was to stop.
        if (m_closed) return kErrNotReady;
        m_tickOrigin = ::vexa::platform::ClockNowMs();
        m_worker = std::thread([this, delegate] { Worker(delegate); });
    }
    if (delegate) {
        delegate->AddServerTime(false);
        delegate->AddServerTime(true);
    }
    return started ? 0 : kErrNotReady;
}

int SubsProcessor::close() {
    std::thread worker;
    std::shared_ptr<ClientDelegator> delegate;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_closed = true;
        // Moved out under the lock, so of two overlapping calls only one joins the worker and
        // closes the delegate. It must not run on the worker's thread, which cannot join itself.
        worker = std::move(m_worker);
        delegate = std::move(m_delegate);
    }
    if (worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // Joined before the delegate is closed, because the worker may still be inside
        // ReBookContract.
        worker.join();
    }
    if (delegate) delegate->Close(true);
    return 0;
}

// Does not go through Ready, so a prefix can be set before initialize; after close it does
// nothing.
void SubsProcessor::setLocalPrefix(const std::string& prefix) {
    std::shared_ptr<ClientDelegator> delegate;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        delegate = m_delegate;
    }
    if (delegate) delegate->setLocalPrefix(prefix);
}

void SubsProcessor::Worker(const std::shared_ptr<ClientDelegator>& delegate) {
    const auto interval = static_cast<std::uint64_t>(m_intervalMs);
    unsigned elapsed = 0;
    std::uint64_t tick = m_tickOrigin + interval;
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    for (;;) {
        while (!m_stop && ::vexa::platform::WaitUntilClock(lock, m_wake, tick)) {
        }
        if (m_stop) break;
        // Released for the work, so that close and OnClockMoved need not wait for a flush to end.
        lock.unlock();
        elapsed += static_cast<unsigned>(m_intervalMs);
        if (elapsed > kRebookAfterMs) {
            if (delegate) delegate->ReBookContract();
            elapsed = 0;
        }
        flush();
        // Ticks stay on a fixed grid. Of the ticks that fell due while this one ran, only the
        // latest runs, at once: missed ticks are skipped, not bunched, and a due one not lost.
        tick += interval;
        const std::uint64_t now = ::vexa::platform::ClockNowMs();
        // With an interval of 250, a next tick of 1250 and a clock at 1900, 650 / 250 gives 2
        // whole intervals, so the tick becomes 1750. That is already past and runs at once; the
        // one after it is 2000, on the grid again.
        if (tick < now) tick += (now - tick) / interval * interval;
        lock.lock();
    }
}

void SubsProcessor::flush() {
    std::lock_guard<std::mutex> lock(m_changedMutex);
    if (m_changed.empty()) return;
    auto result = frontend::MarketDataPriceUpdateResultImpl::Create();
    // A code updated three times since the last flush stands here once and goes out with its
    // newest stored price. One the store cannot give is left out.
    for (const auto& code : m_changed) {
        std::shared_ptr<entity::MarketDataPrice> price;
        if (m_prices->get(code, price) == 0)
            result->AddPriceDetail(frontend::MarketDataPriceDetailImpl::Create(std::move(price)));
    }
    m_changed.clear();
    if (m_notifications)
        m_notifications->pushPriceUpdate(
            qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>(result.Get()));
}

int SubsProcessor::subscribeAccount(const std::wstring& account, bool local) {
    const auto delegate = Ready();
    if (!delegate) return kErrNotReady;
    delegate->AddAccount(account, local);
    return 0;
}

int SubsProcessor::unsubscribeAccount(const std::wstring& account, bool local) {
    const auto delegate = Ready();
    if (!delegate) return kErrNotReady;
    delegate->RemoveAccount(account, local);
    return 0;
}

int SubsProcessor::subscribeContract(const std::wstring& code, const std::wstring& owner,
                                     bool force, bool immediate) {
    const auto delegate = Ready();
    if (!delegate) return kErrNotReady;
    if (immediate) {
        std::lock_guard<std::mutex> lock(m_immediateMutex);
        // Entered before the delegate subscribes, so that the first update already finds the code
        // here. The set is keyed by code alone, without the owner.
        m_immediate.insert(code);
    }
    if (!force) {
        // Read and queued under the flush's lock: a flush in between would queue a newer record
        // ahead of this one, which would then take a window back to the older prices.
        std::lock_guard<std::mutex> ordered(m_changedMutex);
        std::shared_ptr<entity::MarketDataPrice> price;
        bool known = m_prices->get(code, price) == 0;
        if (!known && m_contracts != nullptr && m_contracts->getContract(code)) {
            // A contract that exists but has no price yet gets a blank record, so the subscriber
            // still receives an entry at once. An unknown code gets none.
            TopicUpdate empty;
            empty.code = code;
            empty.sequence = 1;
            m_prices->update(empty);
            known = m_prices->get(code, price) == 0;
        }
        if (known && m_notifications) {
            auto result = frontend::MarketDataPriceUpdateResultImpl::Create();
            result->AddPriceDetail(frontend::MarketDataPriceDetailImpl::Create(std::move(price)));
            m_notifications->pushPriceUpdate(
                qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>(result.Get()));
        }
    }
    delegate->AddSingleContract(code, owner, force);
    return 0;
}

int SubsProcessor::subscribeContracts(const std::vector<std::wstring>& codes,
                                      const std::wstring& owner, bool immediate) {
    const auto delegate = Ready();
    if (!delegate) return kErrNotReady;
    if (immediate) {
        std::lock_guard<std::mutex> lock(m_immediateMutex);
        m_immediate.insert(codes.begin(), codes.end());
    }
    {
        // As in subscribeContract: in the queue in the order read.
        std::lock_guard<std::mutex> ordered(m_changedMutex);
        auto result = frontend::MarketDataPriceUpdateResultImpl::Create();
        for (const auto& code : codes) {
            std::shared_ptr<entity::MarketDataPrice> price;
            if (m_prices->get(code, price) == 0)
                result->AddPriceDetail(
                    frontend::MarketDataPriceDetailImpl::Create(std::move(price)));
        }
        // Unlike subscribeContract, this makes no blank records, so the batch may be empty and is
        // then not sent.
        if (result->count() > 0 && m_notifications)
            m_notifications->pushPriceUpdate(
                qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>(result.Get()));
    }
    delegate->AddMultipleContracts(codes, owner);
    return 0;
}

int SubsProcessor::unsubscribeContract(const std::wstring& code, const std::wstring& owner,
                                       bool immediate) {
    const auto delegate = Ready();
    if (!delegate) return kErrNotReady;
    if (immediate) {
        std::lock_guard<std::mutex> lock(m_immediateMutex);
        m_immediate.erase(code);
    }
    // A change already noted in m_changed still goes out with the next flush.
    delegate->RemoveSingleContract(code, owner);
    return 0;
}

int SubsProcessor::unsubscribeContracts(const std::vector<std::wstring>& codes,
                                        const std::wstring& owner, bool immediate) {
    const auto delegate = Ready();
    if (!delegate) return kErrNotReady;
    if (immediate) {
        std::lock_guard<std::mutex> lock(m_immediateMutex);
        for (const auto& code : codes) m_immediate.erase(code);
    }
    delegate->RemoveMultipleContracts(codes, owner);
    return 0;
}

void SubsProcessor::setReopenHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(m_reopenMutex);
    m_reopened = std::move(handler);
}

void SubsProcessor::onConnectionState(int context, bool open) {
    if (context != kDelegateContext) return;
    if (m_notifications) m_notifications->pushMessagingState(open);
    if (!open) return;
    std::function<void()> reopened;
    {
        std::lock_guard<std::mutex> lock(m_reopenMutex);
        // The first open finds 0 and calls nothing, the second finds 1 and calls the handler. The
        // handler is copied and runs after the lock is released, so it may itself call
        // setReopenHandler.
        if (m_opens++ > 0) reopened = m_reopened;
    }
    if (reopened) reopened();
}

void SubsProcessor::onData(int, int kind, const std::string& topic, const TopicUpdate& update) {
    if (kind == kTopicLocalAccount || kind == kTopicForeignAccount) {
        if (!update.names.empty() && update.names.front() == "P1" && m_tradingData) {
            // The part after the last backslash is the account; a topic without one is passed
            // whole.
            const auto cut = topic.rfind('\\');
            m_tradingData->pushAssetsMessage(
                kind, ::vexa::platform::Utf8ToWide(update.values.front()),
                ::vexa::platform::Utf8ToWide(cut == std::string::npos ? topic
                                                                      : topic.substr(cut + 1)));
        }
        return;
    }
    // An update the store does not take ends here: it is neither forwarded as immediate nor
    // announced by a flush.
    if (m_prices->update(update) != 0) return;
    bool immediate = false;
    {
        std::lock_guard<std::mutex> lock(m_immediateMutex);
        immediate = m_immediate.count(update.code) != 0;
    }
    if (immediate && m_tradingData) m_tradingData->pushAssetsMessage(kind, update.code, {});
    std::lock_guard<std::mutex> lock(m_changedMutex);
    // Noted only after the store has the price. The other way round, a flush in between could send
    // the old price and clear the mark, and the new one would wait for another update.
    m_changed.insert(update.code);
}

}  // namespace dorvane::vexa::api
