#ifndef CONSOLE_HOLD_H
#define CONSOLE_HOLD_H

// Holds the console until the user presses a key, then returns. It never
// fails: when no one can press a key it returns at once.
void hold_console();

#endif
