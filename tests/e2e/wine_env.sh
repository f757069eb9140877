# Wine for unattended tests: no prompts to install Mono or Gecko, no debug output. Source it.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
