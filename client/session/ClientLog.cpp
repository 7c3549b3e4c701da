#include "client/session/ClientLog.h"

#include <chrono>
#include <ctime>

#include "platform/Clock.h"

bool ClientLog::Open(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file != nullptr) return true;
    m_file = std::fopen(path.c_str(), "ab");
    return m_file != nullptr;
}

void ClientLog::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
}

bool ClientLog::IsOpen() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file != nullptr;
}

std::string ClientLog::TimeStamp() {
    const std::time_t now =
        std::chrono::system_clock::to_time_t(vexa::platform::CurrentClock().Now());
    std::tm local{};
    char stamp[16] = "";
    if (localtime_r(&now, &local) == nullptr) return "00:00:00 ";
    std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
    return stamp;
}

void ClientLog::Write(std::string_view text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file == nullptr) return;
    std::string line = TimeStamp();
    line.append(text);
    line.append("\r\n");
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}
