// The host's subcommands. A new command is one file in this folder, its run function in
// HostCommands.h and one row here. A row holds everything `vorshell help COMMAND`,
// `vorshell COMMAND --help` and the manual page say about the command.
#include "suite/host/commands/HostCommands.h"

namespace {

// Ties the word typed after vorshell to the function that runs it and to the texts shown about it,
// and hands the rows out as one span. The help texts repeat option names and defaults that the
// commands define themselves, so changing the default length of 260 in RunBrowseCommand means
// changing its row too. Names are used outside as well: PhoneLinkCommand returns "dial" and "sms",
// and RunBrowseCommand asks for "browse". Adjacent literals are joined, so each help line needs
// its own \n and a wrapped argument text its space at the break. The image row's help text is
// null, which readers must allow for.
const CHostCommand kCommands[] = {
    {"phones", "", "lists every phone, stored image and modem with its id and what it can do", &RunPhonesCommand,
     false,
     "One line per data source of every provider: its id (what --source takes), the provider\n"
     "(image, modem, ...), the kind (phone, SIM, backup), whether it is available now, its label\n"
     "and its capabilities by name.\n"},
    {"shutdown-query", "", "asks the module whether the host may shut down (1 yes, 0 no)", &RunShutdownQueryCommand,
     true,
     "Prints 1 when the host may shut down, 0 when the user keeps phone files open for\n"
     "editing (the module asks the user only then).\n"},
    {"init-free", "", "starts and stops the module once", &RunInitFreeCommand, true,
     "Prints the results of shellInitLibrary and shellFreeLibrary.\n"},
    {"dial", "[LINK | --number N] [--name TEXT] [--source ID] [--monitor] [--now] [--narrow] [--timeout SECONDS]",
     "the dial dialog: dial a number or follow the phone's call", &RunDialCommand, true,
     "  LINK            a tel: or callto: link (tel:+420-777-123-456;ext=12): the dialog\n"
     "                  shows its number; an extension is printed, to key in once answered\n"
     "  --number N      the number to dial; one ending in # is sent as a USSD request\n"
     "  --name TEXT     the name shown with the number\n"
     "  --source ID     the phone to preselect (see vorshell image list)\n"
     "  --monitor       follow the call the phone reports instead of dialling\n"
     "  --now           start dialling as soon as the dialog opens\n"
     "  --narrow        use the narrow export (texts in the locale's character set)\n"
     "  --timeout SECONDS\n"
     "                  close the dialog with Cancel when it is still open after this time\n"
     "                  (default: none on a display, 60 without one; 0: none); a call goes on\n"
     "Prints the result and the name and number the dialog gives back; after a USSD request\n"
     "the network's answer as answer: TEXT. Exit status 3 when the time-out closed the dialog.\n"},
    {"sms",
     "[LINK] --to NUMBER [--to NUMBER ...] --text TEXT [--source ID] [--repeat N] [--concatenate] [--flash] "
     "[--service-centre N] [--first-octet N] [--validity HEX] [--centered] [--narrow] [--wait-report SECONDS]",
     "sends a text as SMS through a phone", &RunSmsCommand, true,
     "  LINK                  an sms: link (sms:+420777123456,+421900556877?body=Hello%20there):\n"
     "                        its recipients and text, sent only once you answer Yes to them\n"
     "  --to NUMBER           a recipient, or several separated by ; or , (\"111; 222\");\n"
     "                        repeat for more\n"
     "  --text TEXT           the message\n"
     "  --source ID           the phone that sends (default: the first that can send messages)\n"
     "  --repeat N            send it N times (default 1)\n"
     "  --concatenate         long texts go as concatenated parts\n"
     "  --flash               a flash message\n"
     "  --service-centre N    the service centre's number\n"
     "  --first-octet N       first octet of the submit records, a byte (default 0x01, 0x11 with --validity)\n"
     "  --validity HEX        validity-period bytes as the first octet's format needs them:\n"
     "                        relative 1 byte (A7), enhanced 7 bytes, absolute 7 bytes\n"
     "  --centered            the second, centred form of the dialog\n"
     "  --narrow              use the narrow export (texts in the locale's character set)\n"
     "  --wait-report SECONDS ask for delivery reports and wait this long for them; prints each\n"
     "                        report's delivery state (exit status 1 when one did not come)\n"},
    {"open", "FILE [--source ID] [--verb VERB] [--parameters TEXT] [--directory DIR] [--narrow]",
     "opens a phone's file (with --source) or a PC file in its application", &RunOpenCommand, true,
     "  FILE               a path on the phone with --source (\\ separated), else a PC path\n"
     "  --source ID        the phone that holds FILE; its copy is offered back after each save\n"
     "  --verb VERB        what to do with the file (default open)\n"
     "  --parameters TEXT  parameters for the application\n"
     "  --directory DIR    the application's working folder\n"
     "  --narrow           use the narrow export (needs --source)\n"
     "A phone file stays open for editing until you press Enter.\n"},
    {"install", "FILE [--source ID] [--values V1,V2,V3,V4] [--narrow]", "installs an application file onto a phone",
     &RunInstallCommand, true,
     "  FILE                  the application file (.jad, .jar)\n"
     "  --source ID           the phone (default: the first with a file system)\n"
     "  --values V1,V2,V3,V4  four numbers passed through to the file-system library\n"
     "  --narrow              use the narrow export\n"},
    {"contacts", "[--source ID] [--single] [--emails] [--notes] [--numbers] [--pick TEXT ...] [--length N] "
     "[--take N] [--answer ok|cancel] [--timeout SECONDS]",
     "picks numbers, e-mail addresses or notes from the phonebooks", &RunContactsCommand, true,
     "  --source ID        show this source's phonebook first (default: every phone and SIM)\n"
     "  --single           pick one value\n"
     "  --emails, --notes, --numbers\n"
     "                     what is listed (default numbers)\n"
     "  --pick TEXT        a value the result starts with; repeat for more\n"
     "  --length N         the result buffer in characters (default 4096)\n"
     "  --take N           add the first N rows and press OK (for runs without a person)\n"
     "  --answer ok|cancel end the dialog with that button (after --take)\n"
     "  --timeout SECONDS  close the dialog with Cancel when it is still open after this time\n"
     "                     (default: none on a display, 60 without one; 0: none)\n"
     "Prints one picked: line per value. Values that do not all fit into --length give 122 and\n"
     "the ones that fit. Exit status 3 when the time-out closed the dialog.\n"},
    {"browse",
     "[--path PATH | --device-path PATH [--source ID]] [--pc] [--phones] [--files] [--confirm-overwrite] "
     "[--rename] [--no-busy] [--no-delete] [--length N] [--narrow] [--accept] [--timeout SECONDS]",
     "picks a folder or file on the PC or a phone", &RunBrowseCommand, true,
     "  --path PATH          the initial path (a PC path or a phone file's local path)\n"
     "  --device-path PATH   start at a place on a phone (\\%FSROOT%\\readme.txt)\n"
     "  --source ID          the phone of --device-path (default: the first with a file system)\n"
     "  --pc, --phones       show the PC's folders, the phones' file systems (default both)\n"
     "  --files              show files as well\n"
     "  --confirm-overwrite  ask before an existing phone file is chosen\n"
     "  --rename             allow renaming phone files and folders\n"
     "  --no-busy            refuse busy phones\n"
     "  --no-delete          disable Delete and renaming\n"
     "  --length N           the result buffer in characters (default 260)\n"
     "  --narrow             use the narrow export\n"
     "  --accept             press OK as soon as the dialog is up (for runs without a person)\n"
     "  --timeout SECONDS    close the dialog with Cancel when it is still open after this time\n"
     "                       (default: none on a display, 60 without one; 0: none)\n"
     "Prints the chosen path:, and for a place on a phone its device path: and source. Exit\n"
     "status 3 when the time-out closed the dialog.\n"},
    {"image", "COMMAND ...", "the phone-image tool (vorshell help image)", &RunImageToolCommand, false, nullptr},
};

}  // namespace

// The span points at the static table itself: nothing is copied, the rows stay valid for the whole
// run, and callers own none of them. Its size comes from the array type, so a new row is included
// without a count to update, and rows come out in the order written above.
std::span<const CHostCommand> HostCommands() { return kCommands; }
