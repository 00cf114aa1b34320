/*
 * Checks the window-state file helpers: parse_window_states turns JSON text into a map of named
 * window states, filling absent or mistyped fields from defaults and a default width and height;
 * serialize_window_states writes the text back; window_state_path places the file in the config
 * folder.
 */
#include <gtest/gtest.h>

#include "facilities/window_state.hpp"

using namespace tessarind::facilities;

// Each text is empty, cut off, not an object, or has "main" as a non-object, so no "main" entry
// comes back.
TEST(WindowStateFile, UnusableTextGivesNoState) {
  for (const char* text : {"", "not json", "[]", "42", "{\"main\": 7}", "{\"main\": [1, 2]}", "{\"main\":{\"width\":"})
    EXPECT_TRUE(parse_window_states(text, 1440, 920).count("main") == 0) << text;
}

TEST(WindowStateFile, CompleteEntryIsRestoredAsWritten) {
  const auto states = parse_window_states(R"({"main": {"width": 1200, "height": 800, "x": -20, "y": 35,
      "prev_x": 10, "prev_y": 12, "maximized": true, "visible": false, "decorated": false, "fullscreen": true}})",
                                          1440, 920);
  const auto& s = states.at("main");
  EXPECT_EQ(s.width, 1200u);
  EXPECT_EQ(s.height, 800u);
  EXPECT_EQ(s.x, -20);
  EXPECT_EQ(s.y, 35);
  EXPECT_EQ(s.prev_x, 10);
  EXPECT_EQ(s.prev_y, 12);
  EXPECT_TRUE(s.maximized);
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(s.decorated);
  EXPECT_TRUE(s.fullscreen);
}

TEST(WindowStateFile, PartialOrMistypedFieldsKeepTheirDefaults) {
  struct Case {
    const char* text;
    std::uint32_t width, height;
    bool has_position;
    bool maximized;
  } cases[] = {
      {R"({"main": {}})", 1440, 920, false, false},
      {R"({"main": {"width": 1300}})", 1300, 920, false, false},
      {R"({"main": {"x": 5}})", 1440, 920, false, false},  // half a position is no position
      {R"({"main": {"x": 5, "y": 6, "maximized": "yes"}})", 1440, 920, true, false},
      {R"({"main": {"width": -5, "height": 1.5}})", 1440, 920, false, false},
      {R"({"main": {"width": 99999999999, "x": 9999999999, "y": 0}})", 1440, 920, false, false},
      {R"({"main": {"maximized": true}, "other": 3})", 1440, 920, false, true},
  };
  for (const auto& c : cases) {
    const auto states = parse_window_states(c.text, 1440, 920);
    ASSERT_TRUE(states.count("main")) << c.text;
    const auto& s = states.at("main");
    EXPECT_EQ(s.width, c.width) << c.text;
    EXPECT_EQ(s.height, c.height) << c.text;
    EXPECT_EQ(s.x.has_value(), c.has_position) << c.text;
    EXPECT_EQ(s.maximized, c.maximized) << c.text;
    EXPECT_TRUE(s.visible && s.decorated && !s.fullscreen) << c.text;
  }
}

TEST(WindowStateFile, WrittenStateReadsBackUnchanged) {
  WindowStates states;
  tessarind::host::WindowState s;
  s.width = 1234;
  s.height = 777;
  s.x = 40;
  s.y = -8;
  s.prev_x = 3;
  s.prev_y = 4;
  s.maximized = true;
  states["main"] = s;
  // Defaults of 1 by 1 match no written field, so each value checked must have come from the
  // serialized text.
  const auto back = parse_window_states(serialize_window_states(states), 1, 1).at("main");
  EXPECT_EQ(back.width, 1234u);
  EXPECT_EQ(back.height, 777u);
  EXPECT_EQ(back.x, 40);
  EXPECT_EQ(back.y, -8);
  EXPECT_EQ(back.prev_x, 3);
  EXPECT_EQ(back.prev_y, 4);
  EXPECT_TRUE(back.maximized);
}

TEST(WindowStateFile, LivesInTheIdentifiersConfigFolder) {
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-config-test", 1);
  // GLib caches the folder on first use, so only the tail is certain here.
  const std::string path = window_state_path("com.tessarind.desktop");
  // The file sits in a folder named after the identifier and is hidden by its leading dot.
  EXPECT_TRUE(path.ends_with("/com.tessarind.desktop/.window-state.json")) << path;
}
