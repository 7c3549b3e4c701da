#pragma once
// The gateway simulator: a small KVX server on loopback for tests and the demo. It answers every
// request from its reply script (the login Tag 0 with an account number in head "AcctNo", the
// session initialisation Tag 214 with a fresh session id in head "SessionID"), or, for a Tag
// the script does not answer, from its order book (OrderEngine.h) and with the messaging
// address; it records each request as one JSON line, and sends unsolicited messages, drops its
// links, or refuses connections for a while, on command (a message with Tag 5 logs the user out).
//
// One JSON line per request: {"seq", "conn", "ms" (since the start), "kind", "id", "tag",
// "head": [fields by index], "body": [fields by index]}. Texts are strings, numbers numbers;
// passwords and passcodes of the request catalogue are recorded as "***" when not empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/gatewaysim/ReplyScript.h"

namespace vexa::gatewaysim {

class OrderEngine;

struct GatewaySimOptions {
    std::string protocolPath;  // the .mdl file
    int port = 0;              // 0: any free loopback port
    ReplyScript script;
    std::string account = "8800001";  // the login answer's account number by default
    // Answers the order requests the script does not answer; none when null.
    std::shared_ptr<OrderEngine> orders;
    // "host:port" of the broker: the answer to GetQMXIP (Tag 239) when the script has none.
    std::string messagingAddress;
    // When set, links run TLS with the certificate chain and key of this PEM file.
    std::string tlsPemFile;
    // Receives each JSON line, on the simulator's thread.
    std::function<void(const std::string& line)> record;
};

class GatewaySim {
public:
    GatewaySim();
    ~GatewaySim();
    GatewaySim(const GatewaySim&) = delete;
    GatewaySim& operator=(const GatewaySim&) = delete;

    // Loads the protocol description and starts listening on 127.0.0.1. False with `error` set
    // when either fails.
    bool Start(GatewaySimOptions options, std::string* error);
    // Closes every link and the listener and joins every thread; safe to call twice.
    void Stop();

    int Port() const;
    // Sends a message with `tag` and `text` as body field 0 to every open link; the number of
    // links reached. Waits until it has been queued on them.
    int Push(std::int32_t tag, const std::string& text);
    // Closes every open link; the number closed.
    int DropLinks();
    // A gateway that is down: the listener closes (every link with it) and connections are
    // refused until Accept. False when it was not listening.
    bool Refuse();
    // Listens again on the same port; false with `error` set when it cannot.
    bool Accept(std::string* error);
    // Answers to requests of `tag` go `ms` later than they would (0: no longer); false when the
    // simulator is not running.
    bool DelayAnswers(std::int32_t tag, int ms);
    // Links open now.
    int OpenLinks() const;

    // What the next logins (Tag 0, a relogin too) get in place of the script's answer: refused
    // with `text` as their answer, no answer at all, or the script's answer and then their link
    // closed. `count` logins from now (less than 0: every one); kAnswer, or a count of 0, ends
    // the rule. False when the simulator's thread does not answer.
    enum class LoginRule { kAnswer, kRefuse, kSilent, kDropAfter };
    bool SetLoginRule(LoginRule rule, int count, const std::string& text = {});

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vexa::gatewaysim
