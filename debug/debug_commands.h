/* The command table: every command name the server knows, in one fixed
   order, each with its handler. */
#ifndef MORV_DEBUG_DEBUG_COMMANDS_H
#define MORV_DEBUG_DEBUG_COMMANDS_H

typedef void (*DebugHandler)(int id, const char *line);

typedef struct DebugCommand {
  const char *name;
  DebugHandler handler;
} DebugCommand;

/* The entry of `name` (exact, case-sensitive), or null. */
const DebugCommand *debug_command_find(const char *name);
/* The table, ended by an entry with a null name. */
const DebugCommand *debug_command_table();
/* Runs the request line of command `name` with reply id `id`. */
void debug_command_run(const char *name, int id, const char *line);

#endif
