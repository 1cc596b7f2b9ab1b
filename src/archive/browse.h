#pragma once

void browseArchive(int rowIndex);
