#pragma once
// Every allocation through operator new in the process is counted, so that a
// benchmark can report how many a frame makes.

long long AllocationCount();
