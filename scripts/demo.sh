#!/usr/bin/env bash
# Builds, then runs the host against the sample phone images: lists the phones (and any modem
# ModemManager exports) with their capabilities, installs an application, sends a message,
# picks contacts and a phone folder, and answers the shutdown query.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/scripts/bootstrap.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
host="$BUILD_DIR/bin/vorshell"
# The demo writes into its phones (an installed application, a sent message); it works on a
# copy so the built sample images stay as the tests expect them.
phones=$(mktemp -d)
trap 'rm -rf "$phones"' EXIT
cp -a "$BUILD_DIR/bin/phones/." "$phones/"
export VORSHELL_PHONES="$phones"
echo "== Every phone: the sample images and any modem ModemManager has, with what each can do"
"$host" phones
echo "== Install an application on the first phone"
"$host" install "$top/samples/apps/DemoGame.jad"
echo "== Send a text message through the first phone"
"$host" sms --to "+420 777 123 456" --text "Hello from vorShell: příliš žluťoučký kůň"
# The pickers are modal dialogs; --take and --accept answer them, so the demo also runs
# without a person in front of it.
echo "== Pick two numbers from the phonebooks of all phones"
"$host" contacts --take 2
echo "== Pick a folder on a phone"
"$host" browse --phones --files --device-path '\Files' --accept
echo "== May the host shut down?"
"$host" shutdown-query
