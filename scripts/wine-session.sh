# Sourced by the scripts that run Windows programs under wine (test-windows.sh,
# window-screenshot-windows.sh): a wine prefix of their own, made afresh under /tmp, with a
# display of its own (Xvfb), both removed when the script exits.
#   start_wine_session
# Exports WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES and DISPLAY.
#   wine_session_fixed_layout "$0" "$@"     (first thing in a script, before any cd)
# Runs the calling script again with the address layout fixed, so that every wine process below
# it starts with it fixed.

# Wine (8.0 on this kernel) now and then fails to start a program when the kernel lays the new
# process's memory out at random: CreateProcess fails with error 1359 (the new process ended in
# its start-up without an exit code), or a test program ends before printing a word. It is
# wine's, whatever the program: with the layout random, 45,000 starts each of a program that only
# returns, of wine's own cmd.exe and of zelmark-flash.exe failed 4, 4 and 6 times, every time with
# error 1359. With its messages on, wine says why: "failed to map the shared user data:
# c0000018" (the address is taken). Wine maps that page at the fixed address 0x7ffe0000; Debian's
# wine64 is a program placed at 0x7d000000 and has no preloader to reserve the page before
# anything else is mapped, and with the layout random the kernel starts the process's heap
# anywhere in the 1 GiB above the program: its first 0x21000 bytes cover the page about once in
# 7,700 starts (21 failures seen in 186,061 starts, 24 foreseen). With the layout fixed the heap
# starts at 0x7d005000, far below it, and the failure cannot happen.
wine_session_fixed_layout() {
    if [ -z "${ZELMARK_WINE_FIXED_LAYOUT:-}" ] &&
        setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
        export ZELMARK_WINE_FIXED_LAYOUT=1
        exec setarch "$(uname -m)" --addr-no-randomize "$BASH" "$@"
    fi
}

start_wine_session() {
    export WINEPREFIX
    WINEPREFIX="$(mktemp -d /tmp/zelmark-wine.XXXXXX)"
    export WINEDEBUG=-all
    # No Mono or Gecko: nothing here needs them, and wine would offer to install them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    wine_session_xvfb=""
    wine_session_desktop_writer=""
    trap stop_wine_session EXIT

    # Xvfb picks a free display number and writes it to the file descriptor it is given.
    local display_file="$WINEPREFIX.display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    wine_session_xvfb=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(cat "$display_file")"
    rm -f "$display_file"

    # A wine server that stays up between the programs, or each pays for starting one; and the
    # prefix made once before anything runs in parallel, or ctest can hang while several tests
    # make it at once.
    wineserver -p
    /usr/lib/wine/wine64 cmd /c exit
    # The window's font, "MS Sans Serif", and the faces wine draws its controls with.
    cp /usr/share/wine/fonts/{ms_sans_serif.ttf,sserife.fon,marlett.ttf,tahoma*.ttf} \
        "$WINEPREFIX/drive_c/windows/Fonts/"
    # Without a window manager wine draws the windows' frames and title bars itself only when
    # told; and no Linux menu entries or icons from the Start-menu entries that installers make.
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        >/dev/null
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe \
        /t REG_SZ /d "" /f >/dev/null

    # One desktop for the whole session. Wine closes a desktop a second after the last program on
    # it has ended, telling its explorer.exe to quit, and the next program opens a new desktop and
    # starts a new explorer.exe: a run of the tests went through some fifty of them, programs
    # starting while one closed. A program that stays on the desktop until the session ends keeps
    # one desktop and one explorer.exe for all: cmd.exe (it links user32, which puts it on the
    # desktop) reading a pipe that stays open and silent.
    wine_session_desktop_pipe="$WINEPREFIX.desktop"
    mkfifo "$wine_session_desktop_pipe"
    /usr/lib/wine/wine64 cmd /q /k <"$wine_session_desktop_pipe" >/dev/null 2>&1 &
    exec {wine_session_desktop_writer}>"$wine_session_desktop_pipe"
}

stop_wine_session() {
    if [ -n "${wine_session_desktop_writer:-}" ]; then
        exec {wine_session_desktop_writer}>&-
        rm -f "$wine_session_desktop_pipe"
    fi
    wineserver -k 2>/dev/null || true
    if [ -n "${wine_session_xvfb:-}" ]; then
        kill "$wine_session_xvfb" 2>/dev/null || true
    fi
    rm -rf "$WINEPREFIX"
}
