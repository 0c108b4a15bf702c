// The watcher's settings file: every refusal names the file and the line, before any port opens;
// what the file leaves out has its default, and an option wins over the file.

#include <gtest/gtest.h>

#include <fstream>

#include "Failure.h"
#include "ScopedVariable.h"
#include "TempFolder.h"
#include "WatchSettings.h"

namespace {

using watch::readSettingsFile;
using watch::settingsFrom;

struct FileCase {
    std::string name;
    std::string text;
    std::string error;  // after "FILE:"; a prefix where the TOML reader words it
};

class SettingsFile : public testing::TestWithParam<FileCase> {
  protected:
    std::string write(const std::string& text) {
        const std::string path = (m_folder.path() / "watch.toml").string();
        std::ofstream(path) << text;
        return path;
    }
    TempFolder m_folder;
};

TEST_P(SettingsFile, RefusesWithItsLine) {
    const std::string path = write(GetParam().text);
    try {
        readSettingsFile(path, true);
        FAIL() << "read without a refusal";
    } catch (const modlink::Failure& failure) {
        EXPECT_EQ(failure.code(), modlink::kExitUsage);
        EXPECT_TRUE(std::string(failure.what()).starts_with(path + ":" + GetParam().error))
            << failure.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFile,
    testing::Values(
        FileCase{"unknown_key", "interval = 60\ncolour = \"red\"\n",
                 "2: no setting is named 'colour'"},
        FileCase{"not_toml", "lost_after = 2\ninterval =\n", "2: "},
        FileCase{"interval_zero", "\n\ninterval = \"0s\"\n",
                 "3: 'interval' must be a span of time such as 90s, 10m, 1h or a number of "
                 "seconds, from 1 s to 86400 s"},
        FileCase{"interval_a_word", "interval = \"soon\"\n", "1: 'interval' must be a span"},
        FileCase{"lost_after_zero", "lost_after = 0\n",
                 "1: 'lost_after' must be a whole number from 1 to 1000"},
        FileCase{"lost_after_a_fraction", "lost_after = 1.5\n",
                 "1: 'lost_after' must be a whole number"},
        FileCase{"weak_link_above_zero", "weak_link_below = 90\n",
                 "1: 'weak_link_below' must be a whole number from -255 to 0"},
        FileCase{"delivery_as_percent", "delivery_below = 95\n",
                 "1: 'delivery_below' must be a share from 0 to 1, such as 0.9"},
        FileCase{"port_out_of_range", "ports = [\"COM200\", \"COM0\"]\n",
                 "1: 'ports' names no port that can be: 'COM0' is not COM1 to COM255"},
        FileCase{"ports_not_texts", "ports = [200]\n", "1: 'ports' is of no setting's type"},
        FileCase{"baud_not_a_rate", "baud = 9601\n", "1: 'baud' must be a rate the port takes"},
        FileCase{"parity_unknown", "parity = \"none\"\n", "1: 'parity' must be NO, ODD or EVEN"},
        FileCase{"metrics_without_port", "metrics = \"localhost\"\n",
                 "1: 'metrics' must be HOST:PORT, such as 127.0.0.1:9470, or off"},
        // A site names topics and labels: no slash, space or wildcard.
        FileCase{"site_with_slash", "site = \"hall/2\"\n",
                 "1: 'site' must be 1 to 64 letters, digits, '.', '_' or '-'"},
        FileCase{"a_table", "[mqtt]\nhost = \"x\"\n", "1: 'mqtt' is of no setting's type"},
        // A password never goes where a process list or a log shows it.
        FileCase{"mqtt_with_password", "mqtt = \"mqtt://ops:secret@broker\"\n",
                 "1: 'mqtt' holds a password: put it in a file (mqtt_password_file) or in "
                 "MESHCFG_MQTT_PASSWORD, never in the address"},
        FileCase{"mqtt_other_scheme", "mqtt = \"tcp://broker:1883\"\n",
                 "1: 'mqtt' must be mqtt://HOST[:PORT] or mqtts://HOST[:PORT], or off"},
        FileCase{"mqtt_with_path", "mqtt = \"mqtt://broker/meshcfg\"\n",
                 "1: 'mqtt' must name the broker alone, without a path"},
        FileCase{"db_not_a_record", "db = \"mysql://x/y\"\n",
                 "1: 'db' must be sqlite:///PATH or postgresql://USER@HOST:PORT/DB, or off"},
        FileCase{"history_kept_a_minute", "history_keep = \"1m\"\n",
                 "1: 'history_keep' must be a span of time"},
        FileCase{"probe_to_itself", "\n[[probe]]\nfrom = \"COM200\"\nto = \"COM200\"\n",
                 "2: 'probe' sends from a port to itself"},
        FileCase{"probe_without_target", "[[probe]]\nfrom = \"COM200\"\n",
                 "1: a probe needs from and to, each a port"},
        FileCase{"probe_every_a_word",
                 "[[probe]]\nfrom = \"COM200\"\nto = \"COM201\"\nevery = \"often\"\n",
                 "1: 'probe' every must be a span of time"},
        FileCase{"probe_unknown_key", "[[probe]]\nfrom = \"COM200\"\nto = \"COM201\"\nsize = 20\n",
                 "4: a probe has no 'size': it takes from, to and every"},
        FileCase{"mqtt_queue_negative", "mqtt_queue = -1\n",
                 "1: 'mqtt_queue' must be a whole number from 0 to 10000000"}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsFileAbsent, IsNothingUnlessNamed) {
    TempFolder folder;
    const std::string path = (folder.path() / "none.toml").string();
    EXPECT_FALSE(readSettingsFile(path, false).interval);
    EXPECT_THROW(readSettingsFile(path, true), modlink::Failure);
    // A folder is never read as a file, named or not.
    EXPECT_THROW(readSettingsFile(folder.path().string(), false), modlink::Failure);
}

TEST(SettingsFrom, OptionsOverTheFileOverTheDefaults) {
    TempFolder folder;
    const std::string path = (folder.path() / "watch.toml").string();
    std::ofstream(path) << "ports = [\"COM200-COM202\"]\ninterval = \"30s\"\nlost_after = 3\n"
                           "metrics = \"[::1]:9471\"\n";
    watch::SettingChoices options;
    ASSERT_EQ(watch::chooseSetting(options, "interval", std::string("10")), "");
    ASSERT_EQ(watch::chooseSetting(options, "weak_link_below", std::string("-85")), "");
    const watch::WatchSettings settings = settingsFrom(readSettingsFile(path, true), options);
    EXPECT_EQ(settings.ports, (std::vector<std::string>{"COM200", "COM201", "COM202"}));
    EXPECT_FALSE(settings.aliases);  // ports are named
    EXPECT_EQ(settings.interval, std::chrono::seconds(10));
    EXPECT_EQ(settings.rules.lostAfter, 3);
    EXPECT_EQ(settings.rules.weakLinkBelow, -85);
    ASSERT_TRUE(settings.metrics);
    EXPECT_EQ(settings.metrics->hostPort(), "[::1]:9471");

    // One desk: every alias, each minute, on loopback.
    const watch::WatchSettings desk = settingsFrom({}, {});
    EXPECT_TRUE(desk.aliases);
    EXPECT_EQ(desk.interval, std::chrono::seconds(60));
    EXPECT_EQ(desk.rules.lostAfter, 2);
    ASSERT_TRUE(desk.metrics);
    EXPECT_EQ(desk.metrics->hostPort(), "127.0.0.1:9470");
    EXPECT_FALSE(desk.site.empty());

    watch::SettingChoices nothing;
    ASSERT_EQ(watch::chooseSetting(nothing, "aliases", false), "");
    EXPECT_THROW(settingsFrom({}, nothing), modlink::Failure);
}

// The broker's address with its default port, and its password from the file's first line, else
// from the environment; a password file that cannot be read is refused before anything opens.
TEST(SettingsFrom, BrokerAndItsPassword) {
    TempFolder folder;
    const std::string secret = (folder.path() / "secret").string();
    std::ofstream(secret) << "s3cret\nignored\n";
    ScopedVariable variable(watch::kBrokerPasswordVariable.data(), "from-env");
    watch::SettingChoices options;
    ASSERT_EQ(watch::chooseSetting(options, "mqtt", std::string("mqtts://ops@[::1]")), "");
    const auto tls = settingsFrom({}, options).broker;
    ASSERT_TRUE(tls);
    EXPECT_EQ(tls->address.text(), "mqtts://ops@[::1]:8883");
    EXPECT_EQ(tls->password, "from-env");
    ASSERT_EQ(watch::chooseSetting(options, "mqtt", std::string("mqtt://broker")), "");
    ASSERT_EQ(watch::chooseSetting(options, "mqtt_password_file", secret), "");
    const auto plain = settingsFrom({}, options).broker;
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->address.text(), "mqtt://broker:1883");
    EXPECT_EQ(plain->password, "s3cret");
    ASSERT_EQ(watch::chooseSetting(options, "mqtt_password_file", secret + ".none"), "");
    EXPECT_THROW(settingsFrom({}, options), modlink::Failure);
    EXPECT_FALSE(settingsFrom({}, {}).broker);
}

// A probe from the file or an option: its ports are watched too, its pace 10 s unless given.
TEST(SettingsFrom, ProbesAndTheirPorts) {
    TempFolder folder;
    const std::string path = (folder.path() / "watch.toml").string();
    std::ofstream(path) << "ports = [\"COM200\"]\n[[probe]]\nfrom = \"COM200\"\nto = \"COM203\"\n"
                           "[[probe]]\nfrom = \"COM203\"\nto = \"COM200\"\nevery = \"1m\"\n";
    const watch::WatchSettings fromFile = settingsFrom(readSettingsFile(path, true), {});
    EXPECT_EQ(fromFile.probes,
              (std::vector<watch::ProbeSetting>{{"COM200", "COM203", std::chrono::seconds(10)},
                                                {"COM203", "COM200", std::chrono::seconds(60)}}));
    EXPECT_EQ(fromFile.ports, (std::vector<std::string>{"COM200", "COM203"}));
    watch::SettingChoices options;
    ASSERT_EQ(watch::chooseSetting(options, "probe", std::string("COM1,COM2,5s")), "");
    EXPECT_EQ(watch::chooseSetting(options, "probe", std::string("COM1,COM2,5s")),
              "names the same probe twice");
    EXPECT_EQ(watch::chooseSetting(options, "probe", std::string("COM1")),
              "must be FROM,TO or FROM,TO,EVERY, such as COM200,COM203,10s");
    const watch::WatchSettings fromOption = settingsFrom(readSettingsFile(path, true), options);
    ASSERT_EQ(fromOption.probes.size(), 1u);
    EXPECT_EQ(fromOption.probes[0].every, std::chrono::seconds(5));
}

}  // namespace
