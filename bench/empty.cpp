// SPDX-License-Identifier: MIT
// A C++ program that does nothing but start with the standard streams, as
// both programs do: the floor that their start-up is measured against.
#include <iostream>

int main() {
    return 0;
}
