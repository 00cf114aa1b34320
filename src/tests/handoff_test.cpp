#include <gtest/gtest.h>

#include "facilities/deep_link.hpp"
#include "facilities/single_instance.hpp"

using namespace tessarind::facilities;

TEST(Handoff, TheRunningInstanceGetsWhatTheSecondOneWasGiven) {
  const std::vector<std::vector<std::string>> argvs = {
      {"/usr/bin/tessarind"},
      {"/usr/bin/tessarind", "tessarind://open/inbox/1"},
      {"/usr/bin/tessarind", "a", "b c", ""},
      // the separator and the escape character inside arguments arrive whole
      {"/usr/bin/tessarind", "tessarind://x?a=1|2", "100%", "%7C literally"},
  };
  for (const auto& argv : argvs) {
    const auto parsed = parse_handoff(encode_handoff("/home/user/dir with space", argv));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->cwd, "/home/user/dir with space");
    EXPECT_EQ(parsed->argv, argv);
  }
}

TEST(Handoff, PlainMessagesSplitAtTheSeparator) {
  const auto h = parse_handoff("C:\\Users\\me|C:\\Program Files\\Tessarind\\tessarind.exe|tessarind://a");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->cwd, "C:\\Users\\me");
  EXPECT_EQ(h->argv, (std::vector<std::string>{"C:\\Program Files\\Tessarind\\tessarind.exe", "tessarind://a"}));
  EXPECT_FALSE(parse_handoff(""));
  EXPECT_FALSE(parse_handoff("only a directory"));
}

TEST(Handoff, OneInstanceNamePerUserAndConfigurationFolder) {
  const std::string id = "com.tessarind.desktop";
  EXPECT_EQ(instance_socket_name(id, 1000, "/home/a/.config"), instance_socket_name(id, 1000, "/home/a/.config"));
  EXPECT_NE(instance_socket_name(id, 1000, "/home/a/.config"), instance_socket_name(id, 1001, "/home/a/.config"));
  EXPECT_NE(instance_socket_name(id, 1000, "/home/a/.config"), instance_socket_name(id, 1000, "/tmp/other"));
  // The whole name fits an abstract socket address.
  EXPECT_LT(instance_socket_name(id, 4294967295u, std::string(500, 'x')).size(), 107u);
}

TEST(DeepLink, OnlyALoneUrlOfTheSchemeIsSelected) {
  const std::vector<std::string> schemes{"tessarind"};
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
  } cases[] = {
      {{"tessarind://open/conversation/123"}, "tessarind://open/conversation/123"},
      {{"TESSARIND://open"}, "TESSARIND://open"},
      {{"tessarind:path-only"}, "tessarind:path-only"},
      {{}, std::nullopt},
      {{"https://example.com"}, std::nullopt},
      {{"tessarind://a", "tessarind://b"}, std::nullopt},
      {{"tessarind://a", "--flag"}, std::nullopt},
      {{"not a url"}, std::nullopt},
      {{"tessarind-app://localhost/"}, std::nullopt},
      {{"tessarind"}, std::nullopt},
      {{"://no-scheme"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(select_deep_link(c.args, schemes), c.link) << ::testing::PrintToString(c.args);
}
