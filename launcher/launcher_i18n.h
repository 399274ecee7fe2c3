/* The text lookup of the launcher screens: every user-visible text passes
   through it. No translation table exists; texts come back unchanged. */
#ifndef MORV_LAUNCHER_LAUNCHER_I18N_H
#define MORV_LAUNCHER_LAUNCHER_I18N_H

#ifdef __cplusplus
extern "C" {
#endif

/* "en". */
const char *launcher_i18n_language(void);
/* `text` itself; an empty text for null. */
const char *launcher_i18n_text(const char *text);

#ifdef __cplusplus
}
#endif

#endif
