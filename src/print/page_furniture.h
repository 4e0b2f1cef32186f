// Page furniture of Manual documents: page estimate, header, stamp and page-number footers.
#pragma once

#include <cstdint>
#include <string>

void PageSetup();
double EstimatePages();
void ShowFurnitureLine(std::string& text);
void HeaderBlock();
void DocumentStamp();
void PageNumberBlock(int32_t pageCounter);
