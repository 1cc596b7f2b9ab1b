#pragma once

void writeTitleList();
