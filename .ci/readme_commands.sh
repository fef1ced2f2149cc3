# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # the scripts that source this use them
# The README's two commands, and the line that installs what they need,
# word for word: .ci/static checks that the README holds them, .ci/readme
# runs the two, and .ci/install installs the packages of the third.
readme_packages='g++ cmake ninja-build libgtest-dev groff-base locales'
install_command="sudo apt-get update && sudo apt-get install $readme_packages"
run_command='cmake --preset release && cmake --build --preset release && build/release/bin/dice_face < samples/dice_face.txt && build/release/bin/turn_game < samples/turn_game.txt'
test_command='cmake --workflow --preset test'
