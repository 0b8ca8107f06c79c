# What the script tests share, sourced after setting $test_name: expect WHAT WANTED GOT says
# what differed, naming the test, and sets failed=1; the test exits "$failed".
failed=0
expect() {
  if [ "$2" != "$3" ]; then
    echo "$test_name: $1: wanted '$2', got '$3'" >&2
    failed=1
  fi
}
