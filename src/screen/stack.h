// Stack of saved screens in DOS memory blocks.
#pragma once

int pushScreen();  // 0 saved, -1 DOS memory ran out (stack and screen unchanged)
int popScreen();   // 0 restored, -1 stack empty
