/*
 * Fills a netplay configuration from the environment through one table, in which each row pairs a
 * variable name with a small function that writes one member. psx_netplay_config_from_env hands
 * the table and the caller's record to apply_variables. No two rows write the same member, so
 * their order does not affect the result.
 */
#include "netplay/netplay_env.h"

#include <cstdlib>
#include <cstring>

#include "config/env_variables.h"
#include "config/settings_table.h"

namespace {

using namespace env_text;

const EnvVariable<PsxNetplayConfig> kNetplayVariables[] = {
    {env_key("PSX_NETPLAY"),
     [](PsxNetplayConfig &c, const char *v) {
       // Can only switch netplay on: a value that fails not_zero leaves the flag as the caller set
       // it.
       if (not_zero(v)) c.enabled = 1;
     }},
    {env_key("PSX_NET_SLOT"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) c.slot = leading_i32(v);
     }},
    {env_key("PSX_NET_SLOTS"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) c.slots = leading_i32(v);
     }},
    {env_key("PSX_NET_INPUT_PLAYER"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) c.input_player = leading_i32(v);
     }},
    {env_key("PSX_NET_DELAY"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) c.delay = leading_i32(v);
     }},
    {env_key("PSX_NET_PREDICTION"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) c.prediction = leading_i32(v);
     }},
    {env_key("PSX_NET_SESSION_ID"),
     [](PsxNetplayConfig &c, const char *v) {
       // Base 10 only: "0x10" stops at the x and gives 0, as does text without leading digits.
       if (*v) c.session_id = uint32_t(std::strtoul(v, nullptr, 10));
     }},
    {env_key("PSX_NET_BIND"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) copy_text(c.bind, v);
     }},
    {env_key("PSX_NET_PEER"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) copy_text(c.peer, v);
     }},
    {env_key("PSX_NET_TRANSPORT"),
     [](PsxNetplayConfig &c, const char *v) {
       // Exact spellings only: "Ice" matches neither line and keeps the transport the caller
       // chose.
       if (!std::strcmp(v, "ice") || !std::strcmp(v, "ICE")) c.transport = 1;
       if (!std::strcmp(v, "lan") || !std::strcmp(v, "LAN")) c.transport = 2;
     }},
    {env_key("PSX_NET_FORCE_TURN"),
     [](PsxNetplayConfig &c, const char *v) {
       if (not_zero(v)) c.force_turn = 1;
     }},
    {env_key("PSX_NET_MODE"),
     [](PsxNetplayConfig &c, const char *v) {
       // Works in both directions, and an unknown word keeps the caller's mode.
       if (!std::strcmp(v, "rollback") || !std::strcmp(v, "rb")) c.rollback = 1;
       if (!std::strcmp(v, "delay") || !std::strcmp(v, "delay-sync")) c.rollback = 0;
     }},
    {env_key("PSX_NET_GUEST_MEMCARD"),
     [](PsxNetplayConfig &c, const char *v) {
       // The result is assigned either way, so this can also clear a member the caller had
       // switched on.
       if (*v) c.guest_memcard = on_unless_zero(v);
     }},
    {env_key("PSX_NET_HOST_SPECTATES"),
     [](PsxNetplayConfig &c, const char *v) {
       if (*v) c.host_spectates = on_unless_zero(v);
     }},
};

}  // namespace

extern "C" void psx_netplay_config_from_env(PsxNetplayConfig *config) {
  if (config) apply_variables(kNetplayVariables, *config);
}
