// The page header questions asked before each copy of a Manual document with page headers.
#pragma once

#include <string>

#include "settings/settings.h"

char AskCurrentPageHeader(PrintJob& job);
std::string EnterNewPageHeader(PrintJob& job, const std::string& stored);
