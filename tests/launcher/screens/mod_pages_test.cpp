// The mod pages' rules without a window: search, list order, the listing
// of hidden features, the bulk switch with its rollback, the integer
// option's range check and step grid, and the packages page's selection.
#include "launcher/screens/mod_pages.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher_mods.h"
#include "launcher/launcher_text.h"

namespace {

// Zeroes the whole record before the copies, so a field without a parameter, such as channel,
// reads 0 until a test sets it. Each text is copied with the size of its own field as the bound.
PelmoraLauncherCModFeature feature(const char *package, const char *id, const char *group, const char *name,
                                   int enabled = 0, int hidden = 0) {
  PelmoraLauncherCModFeature f;
  std::memset(&f, 0, sizeof f);
  safe_copy(f.package_id, sizeof f.package_id, package);
  safe_copy(f.id, sizeof f.id, id);
  safe_copy(f.group, sizeof f.group, group);
  safe_copy(f.name, sizeof f.name, name);
  f.enabled = enabled;
  f.hidden = hidden;
  return f;
}

/* A provider over a list of features whose switch fails for one of them. */
struct FakeMods {
  // The state behind the provider: feature_get copies from it and feature_enable writes to it, so
  // a test reads the outcome of a bulk switch here.
  std::vector<PelmoraLauncherCModFeature> features;
  // The id whose switch is refused, whichever package it belongs to. Left empty it refuses none,
  // since every feature in these tests has an id.
  std::string failing;
  std::string error;
  // Switches in the order they were asked for, as the id with "+" for on or "-" for off; refused
  // ones are included.
  std::vector<std::string> calls;
};
// The callbacks are lambdas without captures, as plain function pointers require, and they ignore
// their context argument, so they reach the fake through this pointer. The latest fake_provider
// call decides which fake they serve, and that fake has to outlive the calls.
FakeMods *g_fake = nullptr;

PelmoraLauncherCModProvider fake_provider(FakeMods *fake) {
  g_fake = fake;
  PelmoraLauncherCModProvider p;
  // Operations not assigned below stay null, and hide_hidden_features starts at 0, so hiding is
  // off until a test turns it on.
  std::memset(&p, 0, sizeof p);
  p.feature_count = [](void *) { return (int)g_fake->features.size(); };
  p.feature_get = [](void *, int i, PelmoraLauncherCModFeature *out) {
    if (i < 0 || (size_t)i >= g_fake->features.size()) return 0;
    *out = g_fake->features[(size_t)i];
    return 1;
  };
  p.feature_enable = [](void *, const char *package, const char *id, int on) {
    // Recorded before the refusal is decided, which is why "three-" shows up in the rollback test
    // although that feature stays on.
    g_fake->calls.push_back(std::string(id) + (on ? "+" : "-"));
    // Returns before the features are touched: a refused switch leaves the enabled flag as it was.
    if (g_fake->failing == id) return 0;
    for (auto &f : g_fake->features)
      if (std::strcmp(f.package_id, package) == 0 && std::strcmp(f.id, id) == 0) f.enabled = on;
    return 1;
  };
  // The pointer is into the fake's own string, so it holds until a test changes or clears error.
  p.error = [](void *) { return g_fake->error.c_str(); };
  return p;
}

// The texts are joined name first, then id: "tweaks demo" is found where "Demo tweaks" meets
// "demo-tweaks" across one space. The query is matched as one run of characters, not word by word,
// so swapped words or a doubled space find nothing.
TEST(ModPages, SearchIsACaseBlindSubstringOfTheJoinedTexts) {
  PelmoraLauncherCModPackage p;
  std::memset(&p, 0, sizeof p);
  safe_copy(p.name, sizeof p.name, "Demo tweaks");
  safe_copy(p.id, sizeof p.id, "demo-tweaks");
  safe_copy(p.author, sizeof p.author, "cinder hollow modders");
  const struct {
    const char *query;
    bool found;
  } cases[] = {{"", true},           {"CINDER", true},          {"hollow modders", true},
               {"modders hollow", false}, {"tweaks demo", true} /* across the joining space */,
               {"tweaks  demo", false}};
  for (const auto &c : cases) EXPECT_EQ(mod_text_matches(c.query, p), c.found) << c.query;
}

// The word comes from the channel number: 2 is found by "devel" and 1 by "Experimental", while a
// feature left at 0 is not found by "devel". The group's text is searched too, again in any case.
TEST(ModPages, AFeatureIsFoundByItsMaturityWord) {
  PelmoraLauncherCModFeature dev = feature("p", "x", "", "Probe"), plain = feature("p", "y", "", "Plain");
  dev.channel = 2;
  EXPECT_TRUE(mod_feature_text_matches("devel", dev));
  EXPECT_FALSE(mod_feature_text_matches("devel", plain));
  PelmoraLauncherCModFeature exp = feature("p", "z", "Look", "Glow");
  exp.channel = 1;
  EXPECT_TRUE(mod_feature_text_matches("Experimental", exp));
  EXPECT_TRUE(mod_feature_text_matches("look", exp));
}

TEST(ModPages, FeaturesSortByGroupInByteOrderThenName) {
  std::vector<PelmoraLauncherCModFeature> list = {feature("p", "a", "look", "A"), feature("p", "b", "Look", "B"),
                                                  feature("p", "c", "", "Zed"), feature("p", "d", "", "Alpha")};
  std::stable_sort(list.begin(), list.end(), mod_feature_less);
  std::string order;
  for (const auto &f : list) order += f.id;
  // The empty group sorts first, with Alpha (d) before Zed (c). Then "Look" comes before "look",
  // because an upper-case L has the smaller byte value. Names decide only inside a group, so B
  // precedes A here.
  EXPECT_EQ(order, "dcba");
}

TEST(ModPages, HiddenFeaturesAreListedOnlyWhileHidingIsOffAndTheyAreOn) {
  FakeMods fake;
  fake.features = {feature("a", "shown", "", "S"), feature("a", "off", "", "O", 0, 1),
                   feature("a", "on", "", "N", 1, 1), feature("b", "h", "", "H", 0, 1)};
  PelmoraLauncherCModProvider p = fake_provider(&fake);
  // "shown" and "on" are counted. "off" and "h" are hidden and switched off, which keeps them out
  // of the list even while hiding is off.
  EXPECT_EQ(launcher_mod_listed_feature_count(&p), 2);
  EXPECT_EQ(launcher_mod_package_listed(&p, "b"), 1);
  // Concealed is not the opposite of listed: "off" is unlisted here, yet it counts as concealed
  // only once hide_hidden_features is set.
  EXPECT_EQ(launcher_mod_feature_concealed(&p, &fake.features[1]), 0);
  p.hide_hidden_features = 1;
  EXPECT_EQ(launcher_mod_listed_feature_count(&p), 1);
  EXPECT_EQ(launcher_mod_package_listed(&p, "a"), 1);
  // Package b has nothing but a hidden feature, so it goes with it, whereas a stays for the sake
  // of "shown". A package without any features, like "none", has nothing to hide and remains
  // listed.
  EXPECT_EQ(launcher_mod_package_listed(&p, "b"), 0);
  EXPECT_EQ(launcher_mod_package_listed(&p, "none"), 1);
  EXPECT_EQ(launcher_mod_feature_concealed(&p, &fake.features[1]), 1);
  EXPECT_EQ(launcher_mod_feature_listed(&p, nullptr), 0);
}

TEST(ModPages, DisableAllPutsTheSwitchedFeaturesBackWhenOneFails) {
  FakeMods fake;
  fake.features = {feature("a", "one", "", "1", 1), feature("a", "two", "", "2", 1), feature("a", "three", "", "3", 1)};
  fake.failing = "three";
  fake.error = "three is required";
  PelmoraLauncherCModProvider p = fake_provider(&fake);
  static LauncherModel m;
  std::memset(&m, 0, sizeof m);
  m.mod_provider = &p;
  set_all_mod_features(&m, false);
  // "one" and "two" go off, "three" refuses, and the two that changed are switched back in reverse
  // order. The refused feature gets no call to restore it.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"one-", "two-", "three-", "two+", "one+"}));
  for (const auto &f : fake.features) EXPECT_EQ(f.enabled, 1) << f.id;
  EXPECT_STREQ(m.mod_message, "three is required");

  fake.failing.clear();
  fake.calls.clear();
  set_all_mod_features(&m, false);
  EXPECT_EQ(fake.calls.size(), 3u);
  EXPECT_STREQ(m.mod_message, "All mod features disabled. Changes apply on PLAY.");
  // With no error text from the provider, the page falls back to its own general message.
  fake.error.clear();
  fake.failing = "one";
  set_all_mod_features(&m, true);
  EXPECT_STREQ(m.mod_message, "The mod operation failed.");
}

/* A picked archive named "shipped.ridero" replaces a shipped package; any
   other does not. Installs are recorded as calls. */
PelmoraLauncherCModProvider fake_install_provider(FakeMods *fake) {
  PelmoraLauncherCModProvider p = fake_provider(fake);
  p.install = [](void *, const char *path) {
    g_fake->calls.push_back(std::string("install ") + path);
    return 1;
  };
  // Returns 1 and fills in the package for the one archive name, which makes the page ask first.
  // For any other path it returns 0 and leaves out untouched.
  p.install_replaces_shipped = [](void *, const char *path, PelmoraLauncherCModPackage *out) {
    if (std::strcmp(path, "shipped.ridero") != 0) return 0;
    std::memset(out, 0, sizeof *out);
    safe_copy(out->id, sizeof out->id, "demo-widescreen");
    safe_copy(out->name, sizeof out->name, "Wide Remix");
    return 1;
  };
  return p;
}

TEST(ModPages, AnArchiveThatReplacesAShippedPackageAsksAndInstallsOnlyOnInstall) {
  FakeMods fake;
  PelmoraLauncherCModProvider p = fake_install_provider(&fake);
  static LauncherModel m;
  std::memset(&m, 0, sizeof m);
  m.mod_provider = &p;

  // Picking only holds the path and words the question, from the archive's package name and the id
  // it would replace. No install call is made until the answer.
  mod_install_picked(&m, "shipped.ridero");
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_STREQ(m.mod_install_pending, "shipped.ridero");
  EXPECT_STREQ(m.mod_install_question, "Wide Remix replaces the package demo-widescreen that ships with the game.");
  mod_install_answer(&m, false);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_STREQ(m.mod_install_pending, "");
  EXPECT_STREQ(m.mod_message, "Nothing installed: the shipped package stays as it was.");
  mod_install_answer(&m, true);  // nothing is held any more
  EXPECT_TRUE(fake.calls.empty());

  mod_install_picked(&m, "shipped.ridero");
  mod_install_answer(&m, true);
  // Exactly one install, with the path held since the pick; the answer also empties the held path,
  // so a second answer would find nothing to install.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"install shipped.ridero"}));
  EXPECT_STREQ(m.mod_install_pending, "");
  EXPECT_STREQ(m.mod_message, "Package installed. Changes apply when you press PLAY.");

  // Any other archive installs at once.
  mod_install_picked(&m, "other.ridero");
  EXPECT_EQ(fake.calls.back(), "install other.ridero");
  EXPECT_STREQ(m.mod_install_pending, "");
}

TEST(ModPages, IntegerOptionsAreHeldInRangeAndOnTheirStepGrid) {
  const struct {
    const char *stored;
    // Out-of-range numbers go to the nearer end, but text that is not wholly a number shows the
    // minimum: "12x" gives 4, not 12. A number too large for 64 bits also counts as unreadable and
    // gives 0, not 9. When max is below min, min wins.
    int64_t min, max, shown;
  } shown[] = {{"47", 0, 100, 47}, {"200", 0, 100, 100}, {"-3", 0, 100, 0}, {"abc", 0, 100, 0},
               {"12x", 4, 96, 4},  {"", 4, 96, 4},       {"99999999999999999999", 0, 9, 0}, {"5", 10, 3, 10}};
  for (const auto &c : shown) EXPECT_EQ(mod_integer_shown(c.stored, c.min, c.max), c.shown) << c.stored;
  const struct {
    // The grid starts at min, not at zero, and values round down: 30 with min 4 and step 4 is 26
    // above min, six whole steps, hence 28. Step 0 means no grid, so 30 stays 30.
    int64_t typed, min, max, step, committed;
  } commits[] = {{47, 0, 100, 5, 45}, {200, 0, 100, 5, 100}, {-7, 0, 100, 5, 0},
                 {30, 4, 96, 4, 28},  {30, 4, 96, 0, 30},    {7, 10, 3, 1, 10}};
  for (const auto &c : commits)
    EXPECT_EQ(mod_integer_commit(c.typed, c.min, c.max, c.step), c.committed) << c.typed;
}

/* A frame of the packages page over a provider without the feature view
   (an ImGui context without a display): a selection that names no listed
   package moves to the first listed one, and one that does is kept. */
TEST(ModPages, ThePackagesPageKeepsOnlyAListedSelection) {
  ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1100, 880);
  io.DeltaTime = 1.0f / 60.0f;
  unsigned char *pixels = nullptr;
  int w = 0, h = 0;
  // Called for its side effect of building the font atlas, which a frame needs; the pixels
  // themselves are not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  PelmoraLauncherCModProvider p;
  // The feature operations stay null, and that is what makes the page fall back to showing
  // packages.
  std::memset(&p, 0, sizeof p);
  p.package_count = [](void *) { return 3; };
  p.package_get = [](void *, int i, PelmoraLauncherCModPackage *out) {
    if (i < 0 || i > 2) return 0;
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->id, sizeof out->id, "pkg%d", i);
    std::snprintf(out->name, sizeof out->name, "Package %d", i);
    return 1;
  };
  static LauncherModel m;
  std::memset(&m, 0, sizeof m);
  m.mod_provider = &p;
  LauncherTheme theme;
  launcher_theme_by_name(&theme, "psx");
  const struct {
    int selected, after;
    // Index 7 lies outside the three packages and moves to 0. In the last case the search matches
    // only package 0, yet 2 is kept: the selection is checked against the provider's packages, not
    // the search results.
    const char *search;
  } cases[] = {{7, 0, ""}, {2, 2, ""}, {2, 2, "package 0"} /* hidden by the search, still selected */};
  for (const auto &c : cases) {
    m.mod_selected = c.selected;
    safe_copy(m.mod_search, sizeof m.mod_search, c.search);
    ImGui::NewFrame();
    ImGui::Begin("page");
    draw_mods_view(&m, theme);
    ImGui::End();
    // Render also ends the frame, so the next case can begin a new one.
    ImGui::Render();
    EXPECT_EQ(m.mod_selected, c.after) << c.selected << " " << c.search;
    EXPECT_EQ(m.mods_show_packages, 1) << "without the feature view the packages page shows";
  }
  ImGui::DestroyContext();
}

/* The lobby header counts the features that are on and listed: a hidden
   feature that is on counts only while hiding is off. */
TEST(ModPages, TheLobbyStatusNamesTheFirstFeatureOnAndCountsTheRest) {
  char status[192];
  launcher_mod_lobby_status(nullptr, status, sizeof status);
  EXPECT_STREQ(status, "LOBBY") << "no mod provider";
  FakeMods fake;
  PelmoraLauncherCModProvider p = fake_provider(&fake);
  const struct {
    // The first feature on is named and the others on are counted, across packages: three on give
    // "Alpha +2 more". With hiding on, Secret is neither named nor counted, so Beta stands alone.
    std::vector<PelmoraLauncherCModFeature> features;
    int hide_hidden;
    const char *status;
  } cases[] = {
      {{}, 0, "Mods: vanilla match"},
      {{feature("p", "a", "", "Alpha"), feature("p", "b", "", "Beta")}, 0, "Mods: vanilla match"},
      {{feature("p", "a", "", "Alpha"), feature("p", "b", "", "Beta", 1)}, 0, "Mods: Beta"},
      {{feature("p", "a", "", "Alpha", 1), feature("p", "b", "", "Beta", 1), feature("q", "c", "", "Gamma", 1)},
       0,
       "Mods: Alpha +2 more"},
      {{feature("p", "h", "", "Secret", 1, 1), feature("p", "b", "", "Beta", 1)}, 0, "Mods: Secret +1 more"},
      {{feature("p", "h", "", "Secret", 1, 1), feature("p", "b", "", "Beta", 1)}, 1, "Mods: Beta"},
      {{feature("p", "h", "", "Secret", 1, 1)}, 1, "Mods: vanilla match"},
  };
  for (const auto &c : cases) {
    // The callbacks read the fake at each call, so replacing its list is enough and the provider
    // need not be built again.
    fake.features = c.features;
    p.hide_hidden_features = c.hide_hidden;
    launcher_mod_lobby_status(&p, status, sizeof status);
    EXPECT_STREQ(status, c.status);
  }
  // A provider that lacks the feature operations reads as having no mods on, unlike a null
  // provider, which gives "LOBBY".
  p.feature_count = nullptr;
  launcher_mod_lobby_status(&p, status, sizeof status);
  EXPECT_STREQ(status, "Mods: vanilla match") << "a provider without the feature operations";
}

}  // namespace
