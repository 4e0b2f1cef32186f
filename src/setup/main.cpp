// qssetup: asks for the user's defaults and writes QSCONFIG.CFG.
int main() { return 0; }
