// The spooler's start-up, main loop and end stage.
#pragma once

int RunSpooler(int argc, char** argv);
