#ifndef PROMPT_H
#define PROMPT_H

// The hold's prompt in the language of the person at the terminal, as the
// command interpreter's pause speaks the user's language, in the
// terminal's own charset; English where there is no translation or the
// charset cannot show it. Reading the locale and the catalogues is work
// that a run which does not hold never does, so it is called only once
// the run knows that it holds.
const char *prompt_text();

#endif
