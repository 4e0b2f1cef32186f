// The page header questions asked before each copy of a Manual document with page headers.
#pragma once

#include <string>

char AskCurrentPageHeader();
std::string EnterNewPageHeader(const std::string& stored);
