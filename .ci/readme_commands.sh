# SPDX-License-Identifier: MIT
# The README's two commands, word for word: .ci/static checks that the
# README holds them, and .ci/readme runs them.
run_command='cmake --preset release && cmake --build --preset release && build/release/bin/dice_face < samples/dice_face.txt && build/release/bin/turn_game < samples/turn_game.txt'
test_command='cmake --workflow --preset test'
