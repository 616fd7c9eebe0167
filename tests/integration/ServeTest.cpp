// tunevoctl serve against simulated boards on real pseudo-terminals,
// scraped over HTTP, checked by Debian's promtool and scraped in turn by a
// real Prometheus server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "link/Protocol.h"
#include "sim/CBoardDescription.h"
#include "sim/CBoardModel.h"
#include "sim/CPtyBoardServer.h"
#include "tests/support/CChildProcess.h"
#include "tests/support/HttpGet.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

// A voltage of raw 1250 shown as 1.25 V; three temperatures: one read, one
// the board never answers, one out of the sensor's range ("N/A"); a fan.
const std::string kLabBoard =
    "[Version]\nVer=LAB-BOARD-3\n"
    "[Over_Volt]\nCount=1\n1=CPU Vcore,2,1,800,1600,1250,1,1000,0,0,65,97,1250,1\n"
    "[HW_Volt]\nCount=1\n1=CPU Core,2,0,0,2000,1250,1,1000,0,1.6,70,0,1250,1\n"
    "[HW_Temp]\nCount=3\n1=CPU,2,0,0,125,62,1,1,0,80,81,0,62,1\n"
    "2=VRM,2,0,0,125,50,1,1,0,80,82,0,50,1\n3=PCH,2,0,0,255,200,1,1,0,80,83,0,200,1\n"
    "[HW_Fan]\nCount=1\n1=CPU Fan,2,0,0,5000,1450,1,1,0,0,85,0,1450,1\n";
constexpr uint8_t kVrmLetter = 82;

// One board served on a pseudo-terminal, and one serve watching it.
struct Rig {
    std::shared_ptr<CBoardModel> pBoard;
    std::unique_ptr<CPtyBoardServer> pServer;
    std::string strLink;
    std::unique_ptr<CChildProcess> pServe;
    int nPort = 0;
};

// A port nothing listens on now, for a server told to listen on it.
int FreePort() {
    const int nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nSize = sizeof(address);
    ::bind(nFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(nFd, reinterpret_cast<sockaddr*>(&address), &nSize);
    ::close(nFd);
    return ntohs(address.sin_port);
}

std::string UrlEncoded(const std::string& strText) {
    std::string strEncoded;
    for (const unsigned char c : strText) {
        if (std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.') {
            strEncoded += static_cast<char>(c);
        } else {
            char szByte[4];
            std::snprintf(szByte, sizeof(szByte), "%%%02X", c);
            strEncoded += szByte;
        }
    }
    return strEncoded;
}

class ServeTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir.Path() + "/data").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }

    // Serves a board on a pseudo-terminal linked at a path named after it.
    Rig& ServeBoard(const std::string& strName) {
        Rig& rig = *m_rigs.emplace_back(std::make_unique<Rig>());
        CBoardDescription description;
        std::string strError;
        EXPECT_TRUE(description.Parse(kLabBoard, strError)) << strError;
        rig.pBoard = std::make_shared<CBoardModel>(description);
        rig.pServer = std::make_unique<CPtyBoardServer>(rig.pBoard);
        rig.strLink = m_dir.Path() + "/" + strName;
        EXPECT_TRUE(rig.pServer->Start(rig.strLink, strError)) << strError;
        return rig;
    }
    // Starts a serve with the arguments; its port once it listens.
    int StartServe(std::unique_ptr<CChildProcess>& pServe, const std::string& strName,
                   const std::vector<std::string>& args) {
        const std::string strOut = m_dir.Path() + "/" + strName + ".out";
        // Each serve downloads its boards' descriptions into a folder of its own.
        const std::string strProgramDir = m_dir.Path() + "/" + strName + "-program";
        std::filesystem::create_directories(strProgramDir);
        pServe = std::make_unique<CChildProcess>(
            TUNEVO_CTL_PROGRAM, args, std::vector<std::string>{"TUNEVO_DIR=" + strProgramDir},
            strOut);
        const std::regex serving("serving http://127\\.0\\.0\\.1:([0-9]+)/metrics");
        // The match points into the text, which must outlive it.
        std::string strText;
        std::smatch match;
        EXPECT_TRUE(WaitUntil([&] {
            strText = Read(strOut);
            return std::regex_search(strText, match, serving);
        }));
        return match.empty() ? 0 : std::stoi(match[1]);
    }
    // Serves a board and starts a serve for it.
    Rig& StartRig(const std::string& strName, const std::vector<std::string>& extra = {}) {
        Rig& rig = ServeBoard(strName);
        std::vector<std::string> args{"--board",  rig.strLink, "serve", "--listen", "127.0.0.1:0",
                                      "--interval", "0.5", "--name", strName};
        args.insert(args.end(), extra.begin(), extra.end());
        rig.nPort = StartServe(rig.pServe, strName, args);
        return rig;
    }
    static std::string Read(const std::string& strPath) {
        std::ifstream file(strPath);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    static std::string Scrape(const Rig& rig) { return HttpGet(rig.nPort, "/metrics").strBody; }
    // Runs a command through the shell; its exit code and what it printed.
    std::pair<int, std::string> Shell(const std::string& strCommand) const {
        const std::string strOut = m_dir.Path() + "/shell.out";
        const int nStatus = std::system((strCommand + " >" + strOut + " 2>&1").c_str());
        return {WEXITSTATUS(nStatus), Read(strOut)};
    }

    TempDir m_dir;
    std::vector<std::unique_ptr<Rig>> m_rigs;
};

// One serve over a board: every family, base units, no metric for a value
// never read or "N/A", the stopped fan in alarm; promtool finds nothing to
// say; another path is 404; only reads went to the board; a board gone
// leaves tunevo_up 0 with the values' ages; SIGTERM ends it cleanly.
TEST_F(ServeTest, AScrapeGivesTheBoardsLastReadingsInBaseUnitsAndNothingIsWritten) {
    Rig& rig = StartRig("rig-1");
    rig.pBoard->SetFault(EBoardFault::NoReply, kVrmLetter);
    rig.pBoard->HoldValue("CPU Fan", 0);
    rig.pBoard->HoldValue("CPU Core", 1250);
    // Held, as a round read more slowly (a sanitizer, the careful reads after
    // the VRM's missing reply) would find the temperature moved on.
    rig.pBoard->HoldValue("CPU", 62);
    // A whole round read: the fan's value, and the power state read last.
    std::string strText;
    ASSERT_TRUE(WaitUntil([&] {
        strText = Scrape(rig);
        return strText.find("tunevo_fan_rpm{board=\"rig-1\",item=\"CPU Fan\"} 0\n") !=
                   std::string::npos &&
               strText.find("tunevo_power_on{") != std::string::npos;
    })) << strText;
    // clang-format off
    for (const char* pszLine : {
             "tunevo_board_info{board=\"rig-1\",version=\"LAB-BOARD-3\",name=\"rig-1\",address=\"",
             "tunevo_voltage_volts{board=\"rig-1\",item=\"CPU Core\"} 1.25\n",
             "tunevo_temperature_celsius{board=\"rig-1\",item=\"CPU\"} 62\n",
             "tunevo_sensor_state{board=\"rig-1\",item=\"CPU Fan\"} 2\n",
             "tunevo_sensor_state{board=\"rig-1\",item=\"CPU\"} 0\n",
             "tunevo_sensor_age_seconds{board=\"rig-1\",item=\"CPU Core\"} ",
             "tunevo_overclock_value{board=\"rig-1\",item=\"CPU Vcore\",unit=\"V\"} 1.25\n",
             "tunevo_power_on{board=\"rig-1\"} 1\n", "tunevo_locked{board=\"rig-1\"} 0\n",
             "tunevo_post_code{board=\"rig-1\"} ", "tunevo_exchanges_total{board=\"rig-1\"} ",
             "tunevo_reply_failures_total{board=\"rig-1\",kind=\"missing\"} ",
             "tunevo_reply_failures_total{board=\"rig-1\",kind=\"checksum\"} 0\n",
             "tunevo_reply_failures_total{board=\"rig-1\",kind=\"late\"} 0\n",
             "tunevo_reconnects_total{board=\"rig-1\"} 0\n"}) {
        EXPECT_THAT(strText, testing::HasSubstr(pszLine));
    }
    // clang-format on
    EXPECT_THAT(strText, testing::Not(testing::HasSubstr("item=\"VRM\""))) << "never read";
    EXPECT_THAT(strText, testing::Not(testing::HasSubstr("item=\"PCH\""))) << "N/A";
    EXPECT_THAT(strText, testing::HasSubstr("tunevo_up{board=\"rig-1\"} 1\n"))
        << "a board that answers all but one item is up";
    EXPECT_THAT(strText,
                testing::HasSubstr("tunevo_fan_seen_turning{board=\"rig-1\",item=\"CPU Fan\"} 0\n"))
        << "held at 0 from the start: nothing on that header";
    const std::string strMetrics = m_dir.WriteFile("scrape.txt", strText);
    const auto [nLint, strLint] = Shell("promtool check metrics <" + strMetrics);
    EXPECT_EQ(nLint, 0) << strLint;
    EXPECT_EQ(strLint, "");
    // Every metric the shipped rules and dashboard name is one serve exports.
    const std::regex named("tunevo_[a-z_]+");
    for (const char* pszFile :
         {"/packaging/prometheus/tunevo.rules.yml", "/packaging/grafana/tunevo-boards.json"}) {
        const std::string strShipped = Read(std::string(TUNEVO_SOURCE_DIR) + pszFile);
        for (auto it = std::sregex_iterator(strShipped.begin(), strShipped.end(), named);
             it != std::sregex_iterator(); ++it) {
            EXPECT_THAT(strText, testing::HasSubstr("# TYPE " + it->str() + " "))
                << pszFile << " names " << it->str();
        }
    }
    EXPECT_EQ(HttpGet(rig.nPort, "/other").nStatus, 404);

    rig.pBoard->SetFault(EBoardFault::None);
    ASSERT_TRUE(WaitUntil(
        [&] { return Scrape(rig).find("tunevo_up{board=\"rig-1\"} 1\n") != std::string::npos; }));
    for (const std::vector<uint8_t>& frame : rig.pBoard->Requests()) {
        const bool bRead = frame[Protocol::kOffsetStart] == Protocol::kStartQuery ||
                           frame[Protocol::kOffsetLetter] == Protocol::kLetterOpen ||
                           frame[Protocol::kOffsetLetter] == Protocol::kLetterChunk ||
                           frame[Protocol::kOffsetLetter] == Protocol::kLetterPrepareRead49;
        EXPECT_TRUE(bRead) << "a frame that changes the board, letter "
                           << int{frame[Protocol::kOffsetLetter]};
    }

    rig.pServer->Stop();
    ASSERT_TRUE(WaitUntil([&] {
        strText = Scrape(rig);
        return strText.find("tunevo_up{board=\"rig-1\"} 0\n") != std::string::npos;
    }));
    // A board down serves why, and when it last answered, but no frozen readings.
    EXPECT_THAT(strText, testing::ContainsRegex(
                             "tunevo_down_reason\\{board=\"rig-1\",reason=\"(link lost|no answer)\"\\} 1\n"));
    EXPECT_THAT(strText, testing::HasSubstr("tunevo_last_reading_timestamp_seconds{board=\"rig-1\"} "));
    for (const char* pszGone : {"tunevo_temperature_celsius{", "tunevo_sensor_age_seconds{",
                                "tunevo_sensor_state{", "tunevo_power_on{"}) {
        EXPECT_THAT(strText, testing::Not(testing::HasSubstr(pszGone)));
    }
    EXPECT_EQ(rig.pServe->Terminate(), 0) << "SIGTERM ends it by itself";
}

// A connection made and left idle, or one whose request never comes whole,
// holds a thread only for the request timeout: with every thread so held,
// a scrape is answered once they are dropped, not 30 s later. The landing
// page names the board; health, readiness and HEAD answer; only GET and
// HEAD are taken.
TEST_F(ServeTest, IdleOrSlowClientsCannotStallTheScrapesAndEveryPathAnswers) {
    Rig& rig = StartRig("rig-h", {"--web.max-connections", "12", "--web.request-timeout", "1"});
    ASSERT_TRUE(WaitUntil([&] { return HttpGet(rig.nPort, "/metrics").nStatus == 200; }));
    std::vector<int> held;
    for (int i = 0; i < 12; ++i) {
        const int nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(rig.nPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(nFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        if (i >= 10) {
            // A request begun and never finished.
            const std::string strPart = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
            ::send(nFd, strPart.data(), strPart.size(), MSG_NOSIGNAL);
        }
        held.push_back(nFd);
    }
    // Far less than the 30 s such clients held a thread for before.
    const HttpReply scrape = HttpRequest(rig.nPort, "GET", "/metrics", {}, 5000);
    EXPECT_EQ(scrape.nStatus, 200);
    EXPECT_THAT(scrape.strBody, testing::HasSubstr("tunevo_up{board=\"rig-h\"}"));
    for (const int nFd : held) {
        // Closed by the server (after a 408 for a request begun).
        const timeval timeout{5, 0};
        ::setsockopt(nFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        char buffer[512];
        ssize_t nRead = 0;
        while ((nRead = ::recv(nFd, buffer, sizeof(buffer), 0)) > 0) {
        }
        EXPECT_EQ(nRead, 0) << "the server dropped the connection";
        ::close(nFd);
    }
    for (const char* pszFamily :
         {"# TYPE tunevo_build_info gauge", "tunevo_build_info{version=\"" TUNEVO_VERSION "\"} 1",
          "# TYPE tunevo_exposer_scrapes_total counter", "# TYPE process_cpu_seconds_total counter",
          "# TYPE process_resident_memory_bytes gauge", "# TYPE process_open_fds gauge"}) {
        EXPECT_THAT(scrape.strBody, testing::HasSubstr(pszFamily));
    }

    const HttpReply landing = HttpGet(rig.nPort, "/");
    EXPECT_EQ(landing.nStatus, 200);
    EXPECT_THAT(landing.strBody, testing::HasSubstr("<a href=\"/metrics\">"));
    EXPECT_THAT(landing.strBody, testing::HasSubstr("<li>rig-h at "));
    EXPECT_EQ(HttpGet(rig.nPort, "/-/healthy").nStatus, 200);
    EXPECT_EQ(HttpGet(rig.nPort, "/-/ready").nStatus, 200);
    const HttpReply head = HttpRequest(rig.nPort, "HEAD", "/metrics");
    EXPECT_EQ(head.nStatus, 200);
    EXPECT_THAT(head.strHead, testing::HasSubstr("Content-Length: "));
    EXPECT_EQ(head.strBody, "");
    EXPECT_EQ(HttpRequest(rig.nPort, "POST", "/metrics").nStatus, 405);

    // An address that cannot be listened on is refused with its cause.
    const std::string strServe =
        std::string(TUNEVO_CTL_PROGRAM) + " --board " + rig.strLink + " serve --listen ";
    const std::pair<std::string, const char*> refused[] = {
        {"127.0.0.1:" + std::to_string(rig.nPort), "the address is in use by another program"},
        {"192.0.2.1:9810", "no interface of this machine has that address"},
        {"[::1]:9810", "no IPv6"}};
    for (const auto& [strListen, pszCause] : refused) {
        const auto [nExit, strOutput] = Shell(strServe + strListen);
        EXPECT_EQ(nExit, 1) << strListen;
        EXPECT_THAT(strOutput, testing::HasSubstr(pszCause));
    }
}

// With a web configuration naming users, every path wants one of them with
// the password its bcrypt hash was made from; one that asks for TLS is
// refused at the start, pointing to a reverse proxy.
TEST_F(ServeTest, AWebConfigWithUsersAuthenticatesEveryRequestAndTlsIsRefused) {
    char szSalt[CRYPT_GENSALT_OUTPUT_SIZE] = {};
    ASSERT_NE(::crypt_gensalt_rn("$2b$", 5, nullptr, 0, szSalt, sizeof(szSalt)), nullptr);
    crypt_data data{};
    const std::string strHash = ::crypt_rn("s3cret", szSalt, &data, sizeof(data));
    const std::string strConfig =
        m_dir.WriteFile("web.yml", "basic_auth_users:\n  lab: \"" + strHash + "\"\n");
    Rig& rig = StartRig("rig-a", {"--web.config.file", strConfig});
    // "lab:s3cret", "lab:wrong" and "nobody:s3cret" in base64.
    const std::pair<const char*, int> tries[] = {{"", 401},
                                                 {"Authorization: Basic bGFiOnMzY3JldA==\r\n", 200},
                                                 {"Authorization: Basic bGFiOndyb25n\r\n", 401},
                                                 {"Authorization: Basic bm9ib2R5OnMzY3JldA==\r\n", 401},
                                                 {"Authorization: Basic %%%\r\n", 401}};
    for (const auto& [pszHeader, nStatus] : tries) {
        for (const char* pszPath : {"/metrics", "/", "/-/healthy"}) {
            const HttpReply reply = HttpRequest(rig.nPort, "GET", pszPath, pszHeader);
            EXPECT_EQ(reply.nStatus, nStatus) << pszHeader << pszPath;
            if (nStatus == 401) {
                EXPECT_THAT(reply.strHead, testing::HasSubstr("WWW-Authenticate: Basic"));
            }
        }
    }

    const std::string strTls = m_dir.WriteFile(
        "tls.yml", "tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n");
    const auto [nExit, strOutput] = Shell(std::string(TUNEVO_CTL_PROGRAM) + " --board " +
                                          rig.strLink + " serve --web.config.file " + strTls);
    EXPECT_EQ(nExit, 2);
    EXPECT_THAT(strOutput, testing::HasSubstr("reverse proxy"));
}

// One serve reads the boards its file names, each labelled: one answering,
// one never found, one that goes away and comes back. SIGHUP reads the file
// again: a board dropped from it goes, a new one comes, the others read on.
TEST_F(ServeTest, OneServeReadsTheBoardsOfItsFileAndFollowsItsChanges) {
    Rig& first = ServeBoard("rig-a");
    Rig& away = ServeBoard("rig-c");
    Rig& added = ServeBoard("rig-d");
    const auto config = [&](const std::string& strBoards) {
        return m_dir.WriteFile("boards.yml", "boards:\n" + strBoards);
    };
    const std::string strA = "  - {name: rig-a, address: " + first.strLink + ", interval: 0.5}\n";
    const std::string strC = "  - {name: rig-c, address: " + away.strLink +
                             ", interval: 0.5, labels: {rack: \"7\"}}\n";
    const std::string strPath = config(strA + "  - {name: rig-b, address: " + m_dir.Path() +
                                       "/nothing, interval: 0.5}\n" + strC);
    std::unique_ptr<CChildProcess> pServe;
    const int nPort = StartServe(pServe, "lab", {"serve", "--listen", "127.0.0.1:0", "--config", strPath});
    const auto scrapeHas = [&](const std::vector<std::string>& lines) {
        const std::string strText = HttpGet(nPort, "/metrics").strBody;
        return std::ranges::all_of(lines, [&](const std::string& strLine) {
            return strText.find(strLine) != std::string::npos;
        });
    };
    ASSERT_TRUE(WaitUntil([&] {
        return scrapeHas({"tunevo_up{board=\"rig-a\"} 1\n", "tunevo_up{board=\"rig-c\",rack=\"7\"} 1\n",
                          "tunevo_down_reason{board=\"rig-b\",reason=\"not found\"} 1\n",
                          "tunevo_fan_rpm{board=\"rig-c\",rack=\"7\",item=\"CPU Fan\"} "});
    }));
    // One family of each name, every board's series in it.
    const std::string strMetrics = m_dir.WriteFile("lab.txt", HttpGet(nPort, "/metrics").strBody);
    const auto [nLint, strLint] = Shell("promtool check metrics <" + strMetrics);
    EXPECT_EQ(nLint, 0) << strLint;

    away.pServer->Stop();
    ASSERT_TRUE(WaitUntil([&] { return scrapeHas({"tunevo_up{board=\"rig-c\",rack=\"7\"} 0\n"}); }));
    EXPECT_TRUE(scrapeHas({"tunevo_up{board=\"rig-a\"} 1\n"})) << "the others read on";
    // Away past three tries (after 1, 2 and 4 s): the next would come some
    // 8 s after its return, but its device node coming back is noticed at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(7500));
    std::string strError;
    ASSERT_TRUE(away.pServer->Start(away.strLink, strError)) << strError;
    ASSERT_TRUE(WaitUntil([&] { return scrapeHas({"tunevo_up{board=\"rig-c\",rack=\"7\"} 1\n"}); },
                          std::chrono::seconds(4)));

    config(strA + strC + "  - {name: rig-d, address: " + added.strLink + ", interval: 0.5}\n");
    ::kill(pServe->Pid(), SIGHUP);
    ASSERT_TRUE(WaitUntil([&] {
        const std::string strText = HttpGet(nPort, "/metrics").strBody;
        return strText.find("tunevo_up{board=\"rig-d\"} 1\n") != std::string::npos &&
               strText.find("board=\"rig-b\"") == std::string::npos;
    }));
    const HttpReply landing = HttpGet(nPort, "/");
    for (const char* pszBoard : {"<li>rig-a at ", "<li>rig-c at ", "<li>rig-d at "}) {
        EXPECT_THAT(landing.strBody, testing::HasSubstr(pszBoard));
    }
    EXPECT_EQ(pServe->Terminate(), 0);
}

// A real Prometheus on loopback, with the shipped rules, scrapes two serves
// each second: the query API gives both boards' temperatures, and the fan
// alert is pending or firing for the board whose fan stopped, not the other.
TEST_F(ServeTest, APrometheusServerScrapesTwoBoardsAndTheStoppedFanAlerts) {
    Rig& stopped = StartRig("rig-1");
    Rig& running = StartRig("rig-2");
    // A fan seen turning, then stopped: not a header with nothing on it.
    ASSERT_TRUE(WaitUntil([&] {
        return Scrape(stopped).find("tunevo_fan_seen_turning{board=\"rig-1\",item=\"CPU Fan\"} 1\n") !=
               std::string::npos;
    }));
    stopped.pBoard->HoldValue("CPU Fan", 0);
    const int nPort = FreePort();
    const std::string strConfig =
        m_dir.WriteFile("prometheus.yml",
                        "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                        "rule_files:\n  - " TUNEVO_SOURCE_DIR
                        "/packaging/prometheus/tunevo.rules.yml\n"
                        "scrape_configs:\n  - job_name: tunevo\n    static_configs:\n      - "
                        "targets: ['127.0.0.1:" +
                            std::to_string(stopped.nPort) +
                            "', '127.0.0.1:" + std::to_string(running.nPort) + "']\n");
    CChildProcess prometheus(
        "/usr/bin/prometheus",
        {"--config.file=" + strConfig, "--storage.tsdb.path=" + m_dir.Path() + "/tsdb",
         "--web.listen-address=127.0.0.1:" + std::to_string(nPort), "--log.level=warn"},
        {}, m_dir.Path() + "/prometheus.out");
    const auto query = [&](const std::string& strQuery) {
        const HttpReply reply = HttpGet(nPort, "/api/v1/query?query=" + UrlEncoded(strQuery));
        const nlohmann::json answer = nlohmann::json::parse(reply.strBody, nullptr, false);
        return answer.is_object() && answer.value("status", "") == "success"
                   ? answer["data"]["result"]
                   : nlohmann::json::array();
    };
    std::set<std::string> boards;
    ASSERT_TRUE(WaitUntil(
        [&] {
            boards.clear();
            for (const nlohmann::json& series : query("tunevo_temperature_celsius{item=\"CPU\"}")) {
                boards.insert(series["metric"]["board"].get<std::string>());
            }
            return boards.size() == 2;
        },
        std::chrono::seconds(30)))
        << Read(m_dir.Path() + "/prometheus.out");
    EXPECT_EQ(boards, (std::set<std::string>{"rig-1", "rig-2"}));
    nlohmann::json alerts;
    ASSERT_TRUE(WaitUntil([&] {
        alerts = query("ALERTS{alertname=\"TunevoFanStopped\"}");
        return !alerts.empty();
    }));
    ASSERT_EQ(alerts.size(), 1u) << alerts.dump();
    EXPECT_EQ(alerts[0]["metric"]["board"], "rig-1");
    EXPECT_EQ(alerts[0]["metric"]["item"], "CPU Fan");
    EXPECT_THAT(alerts[0]["metric"]["alertstate"].get<std::string>(),
                testing::AnyOf("pending", "firing"));
}

}  // namespace
