/*
 * Checks how BootInfo settles the gateway addresses, network kind, feed name and messaging server
 * from three sources: ini files in the folder it is given, two pages fetched over HTTP, and the
 * defaults carried in BootSettings. A test first puts pages in the loopback server and files in a
 * temporary folder, then calls Load and reads the accessors. The tests together fix the
 * precedence: an override file beats the pages, and the defaults stand when a page cannot be had.
 * A page that arrives but does not split into two parts is an error, not a reason to fall back.
 */
#include "api/boot/BootInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/api/agent/PageServer.h"
#include "tests/foundation/TempDir.h"

namespace dorvane::vexa::api {
namespace {

class BootInfoTest : public ::testing::Test {
protected:
    BootInfoTest() {
        // No settings file of the developer's may change the pages asked.
        ::setenv("VEXA_CONFIG_HOME", m_config.Path().c_str(), 1);
        // The members are built before this body runs, so the server is already bound and its port
        // can be copied here.
        m_settings.pageHost = "127.0.0.1";
        m_settings.pagePort = m_server.Port();
        // Addresses from the documentation range, distinct from the 10.x ones in the pages and the
        // loopback ones in the files, so an expected value tells which source it came from.
        m_settings.gatewayDefault0 = "192.0.2.1:6010";
        m_settings.gatewayDefault1 = "192.0.2.2:6010";
    }
    // This body runs before the members are destroyed, so the variable is gone before the folder
    // it names is.
    ~BootInfoTest() override { ::unsetenv("VEXA_CONFIG_HOME"); }

    void WriteFile(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Load reads it.
        std::ofstream(m_folder.Path() + "/" + name) << text;
    }
    std::wstring Folder() const {
        const std::string path = m_folder.Path() + "/";
        // Widens byte by byte, which keeps the path intact as long as it is ASCII.
        return std::wstring(path.begin(), path.end());
    }
    int Load(BootInfo& boot, std::string& detail) {
        return boot.loadBootInfo(u"2.1.0", Folder(), detail);
    }

    ZqL::IO::test::TempDir m_config;
    ZqL::IO::test::TempDir m_folder;
    test::PageServer m_server;
    BootSettings m_settings;
};

TEST_F(BootInfoTest, GatewayOverrideWinsAndNoPageIsFetched) {
    // Served although it must not be asked for: a fetch would succeed and show up in the request
    // count.
    m_server.Serve("/ATS/VEXAIP_TCP.asp", "10.0.0.1:1\rI");
    WriteFile("TCPDebugIP.ini", "[IPConfig]\nGataWayIP=127.0.0.1:7001\n");
    WriteFile("QMXDebugIP.ini", "[IPConfig]\nQMXIP=127.0.0.1:1883\n");
    WriteFile("Network.ini", "[NetworkConfig]\nNetwork=X\n");
    BootInfo boot(m_settings);
    // Starts non-empty, so the empty text expected later proves that loading clears it.
    std::string detail = "old";
    ASSERT_EQ(Load(boot, detail), 0);
    EXPECT_EQ(m_server.Requests(), 0);
    EXPECT_TRUE(boot.gatewayOverridden());
    EXPECT_EQ(boot.gatewayAddress(0), "127.0.0.1:7001");
    // The override file replaces the first address only; the second keeps its default.
    EXPECT_EQ(boot.gatewayAddress(1), "192.0.2.2:6010");
    EXPECT_EQ(boot.feedName1(), "FUTADVGAM");
    EXPECT_EQ(boot.networkKind(), "");
    EXPECT_EQ(boot.networkValue(), "X");
    EXPECT_EQ(boot.messagingServer(), "127.0.0.1:1883");
    EXPECT_EQ(boot.productVersion(), "2.1.0");
    EXPECT_EQ(detail, "");
    EXPECT_EQ(boot.realTimeFolder(0), "\\RealTime\\FUTADVNET\\");
    EXPECT_EQ(boot.realTimeFolder(1), "\\RealTime\\FUTADVGAM\\");
}

TEST_F(BootInfoTest, PagesGiveAddressesKindAndFeed) {
    m_server.Serve("/ATS/VEXAIP_TCP.asp", "10.0.0.1:6010\rI");
    // The split is at the carriage return alone, so "\r\nGAMEFEED" leaves "\nGAMEFEED" as the feed
    // name.
    m_server.Serve("/ATS/VEXAIP_TCPGame.asp", "10.0.0.2:6010\r\nGAMEFEED");
    WriteFile("QMXDebugIP.ini", "[IPConfig]\nQMXIP=\n");
    BootInfo boot(m_settings);
    std::string detail;
    ASSERT_EQ(Load(boot, detail), 0);
    EXPECT_EQ(m_server.Requests(), 2);
    EXPECT_FALSE(boot.gatewayOverridden());
    EXPECT_EQ(boot.gatewayAddress(0), "10.0.0.1:6010");
    EXPECT_EQ(boot.networkKind(), "I");
    // An index above 1 still answers with the second address.
    EXPECT_EQ(boot.gatewayAddress(7), "10.0.0.2:6010");
    EXPECT_EQ(boot.feedName1(), "\nGAMEFEED");  // the line feed stays
    EXPECT_EQ(detail, "10.0.0.1:6010\rI");
    EXPECT_EQ(boot.messagingServer(), "");  // an empty override leaves it to the login
    EXPECT_EQ(boot.realTimeFolder(0), "\\RealTime\\FUTADVNET\\");
}

TEST_F(BootInfoTest, MalformedPagesFail) {
    struct Case {
        const char* page0;
        const char* page1;
        int result;
    };
    const Case cases[] = {
        {"10.0.0.1:6010\r", "x\ry", kBootPageMalformed},
        {"10.0.0.1:6010", "x\ry", kBootPageMalformed},
        {"10.0.0.1:6010\rI", "10.0.0.2:6010", kBootPageMalformed},
        {"10.0.0.1:6010\r\nI", "10.0.0.2:6010\rF", 0},
    };
    for (const Case& c : cases) {
        // Serve replaces the entry of the round before, and a new BootInfo keeps one case from
        // leaking into the next.
        m_server.Serve("/ATS/VEXAIP_TCP.asp", c.page0);
        m_server.Serve("/ATS/VEXAIP_TCPGame.asp", c.page1);
        BootInfo boot(m_settings);
        std::string detail;
        EXPECT_EQ(Load(boot, detail), c.result) << c.page0 << " / " << c.page1;
        // The detail is the first page's text even when the second page is the malformed one.
        EXPECT_EQ(detail, c.page0);
        if (c.result == 0) {
            EXPECT_EQ(boot.networkKind(), "\nI");
        }
    }
}

TEST_F(BootInfoTest, UnreachableOrErrorPagesGiveTheDefaults) {
    // An HTTP error page is no address: the defaults stand.
    m_server.Serve("/ATS/VEXAIP_TCP.asp", "10.9.9.9:1\rZ", 500);
    BootInfo boot(m_settings);
    std::string detail;
    ASSERT_EQ(Load(boot, detail), 0);
    EXPECT_EQ(boot.gatewayAddress(0), "192.0.2.1:6010");
    EXPECT_EQ(boot.networkKind(), "I");
    EXPECT_EQ(boot.gatewayAddress(1), "192.0.2.2:6010");
    EXPECT_EQ(boot.realTimeFolder(1), "\\RealTime\\FUTADVGAM\\");
    EXPECT_EQ(detail, "");

    BootSettings nowhere = m_settings;
    nowhere.pagePort = 1;  // nothing listens there
    BootInfo unreachable(nowhere);
    ASSERT_EQ(Load(unreachable, detail), 0);
    EXPECT_EQ(unreachable.gatewayAddress(0), "192.0.2.1:6010");
    EXPECT_EQ(unreachable.feedName1(), "FUTADVGAM");
}

TEST_F(BootInfoTest, PageLocationsComeFromTheSettingsFile) {
    std::ofstream(m_config.Path() + "/VEXA.ini")
        << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=" << m_server.Port()
        << "\nAddressPagePath0=/a.asp\nAddressPagePath1=/b.asp\n";
    m_server.Serve("/a.asp", "10.1.1.1:6010\rI");
    m_server.Serve("/b.asp", "10.1.1.2:6010\rFEED");
    const BootSettings settings = BootSettings::FromSettingsFile();
    EXPECT_EQ(settings.PageUrl(0),
              L"http://127.0.0.1:" + std::to_wstring(m_server.Port()) + L"/a.asp");
    // A key that the settings file does not name keeps its built-in value.
    EXPECT_EQ(settings.gatewayDefault0, BootSettings{}.gatewayDefault0);
    BootInfo boot(settings);
    std::string detail;
    ASSERT_EQ(Load(boot, detail), 0);
    EXPECT_EQ(boot.gatewayAddress(0), "10.1.1.1:6010");
    // The second part of the second page, "FEED", becomes the last folder name.
    EXPECT_EQ(boot.realTimeFolder(1), "\\RealTime\\FEED\\");
}

}  // namespace
}  // namespace dorvane::vexa::api
