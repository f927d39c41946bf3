/*
 * Exercises the static Device calls that turn a locale into a language and a number culture, vet
 * and open web addresses, and remember a request to quit. The environment, the opener command and
 * the quit request belong to the whole process, so a test that changes one sets it again before it
 * ends. The opener test starts a real child process and waits for the file that it writes.
 */
#include "engine/device/Device.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
TEST(DeviceTest, LanguageComesFromTheLocale) {
    struct Case {
        const char* locale;
        const char* language;
        bool portuguese;
    };
    // The encoding after the dot and the modifier after the @ are dropped, so "de_DE@euro" gives
    // "de_DE". "ptx_YZ" guards against taking any language that starts with "pt" for Portuguese.
    const Case cases[] = {{"pt_BR.UTF-8", "pt_BR", true}, {"pt_PT", "pt_PT", true},         {"en_US.UTF-8", "en_US", false},
                          {"C", "", false},               {"POSIX", "", false},             {"", "", false},
                          {"de_DE@euro", "de_DE", false}, {"pt", "pt", true},               {"ptx_YZ", "ptx_YZ", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Device::LanguageFromLocale(c.locale), c.language) << c.locale;
        EXPECT_EQ(Device::IsPortuguese(Device::LanguageFromLocale(c.locale)), c.portuguese) << c.locale;
        // The device writes its numbers the way its language does.
        const NumberCulture culture = Device::NumberCultureOf(Device::LanguageFromLocale(c.locale));
        EXPECT_EQ(NumberText::Shortest(2.5, culture), c.portuguese ? "2,5" : "2.5") << c.locale;
    }
}

TEST(DeviceTest, SystemLanguagePrefersLcAllThenLcMessagesThenLang) {
    const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    // Copied before the first setenv, which may invalidate what getenv returned. From here on
    // saved only tells an unset variable from an empty one.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_MESSAGES", "pt_BR.UTF-8", 1);
    unsetenv("LC_ALL");
    EXPECT_EQ(Device::SystemLanguage(), "pt_BR");
    setenv("LC_ALL", "C", 1);  // names no language: the next variable decides
    EXPECT_EQ(Device::SystemLanguage(), "pt_BR");
    setenv("LC_ALL", "es_ES", 1);
    EXPECT_EQ(Device::SystemLanguage(), "es_ES");
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i)
        if (saved[i]) setenv(names[i], keep[i].c_str(), 1);
        else unsetenv(names[i]);
}

TEST(DeviceTest, OnlyPlainWebAddressesAreOpened) {
    EXPECT_TRUE(Device::IsOpenableUrl("https://studio.example/docs/veltrosa_terms.html"));
    EXPECT_TRUE(Device::IsOpenableUrl("http://localhost:8080/docs/veltrosa_privacypolicy.html"));
    for (const char* bad : {"file:///etc/passwd", "--help", "javascript:alert(1)", "https://a b", "https://x\n",
                            "https://", "ftp://host/x", ""})
        EXPECT_FALSE(Device::IsOpenableUrl(bad)) << bad;
    EXPECT_FALSE(Device::OpenUrl("file:///etc/passwd"));
}

TEST(DeviceTest, TheUrlReachesTheOpenerAsOneArgumentWithoutAShell) {
    const auto dir = std::filesystem::temp_directory_path() / ("device_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "opener.sh";
    const auto out = dir / "args.txt";
    {
        // The stream must be closed before the script runs: its text may still be buffered, and
        // Linux refuses to execute a file open for writing.
        std::ofstream s(script);
        // Writing under another name and renaming at the end means that args.txt exists only once
        // it is complete, so the wait below can go by existence alone.
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Device::SetUrlOpener({script.string(), out.string()});
    // shell metacharacters stay inside the one argument
    const std::string url = "https://studio.example/docs/x.html?a=1&b=$(touch_me);c=`id`|d";
    ASSERT_TRUE(Device::OpenUrl(url));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) {
        Device::ReapChildren();
        sched_yield();
    }
    // Put back before the assertion, which leaves the test at once when it fails.
    Device::SetUrlOpener({});
    ASSERT_TRUE(std::filesystem::exists(out)) << "the opener never ran";
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "[" + out.string() + "]\n[" + url + "]\n");
    std::filesystem::remove_all(dir);
}

TEST(DeviceTest, QuitIsRequestedUntilReset) {
    Device::ResetQuit();
    EXPECT_FALSE(Device::QuitRequested());
    Device::Quit();
    EXPECT_TRUE(Device::QuitRequested());
    Device::ResetQuit();
    EXPECT_FALSE(Device::QuitRequested());
}
}  // namespace
