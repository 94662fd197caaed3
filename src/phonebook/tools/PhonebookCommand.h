// The sample-phonebook tool: `vorphonebook COMMAND ...`.
//
//   fill [--phones DIR] --source SOURCE --class CLASS [--unlock] FILE
//        writes the entries of a sample phonebook (SampleBook.h) into an empty phonebook
//        class, one stream per entry
//   dump [--phones DIR] --source SOURCE --class CLASS
//        prints every stream of the class decoded as a phonebook item
// SOURCE is a source id or a source's label; CLASS a number (0x01008000) or a phonebook
// class's name (SRCCLASS_PHONEBOOKME). --phones names the phones folder; it is set as
// VORSHELL_PHONES before the device library first looks. Returns the exit status: 0
// success, 1 the work failed (a message on standard error), 2 wrong use.
#pragma once

int RunPhonebookCommand(int argc, char** argv);
