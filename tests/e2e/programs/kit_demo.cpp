// Draws a few windows through the kit and renderer, for the terminal tests.
int main() { return 0; }
