// qscheck: lists the environment until an entry mentions QSPOOL.
int main() { return 0; }
