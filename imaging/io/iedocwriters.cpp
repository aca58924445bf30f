/*
 * Defines the shared closer table; both pointers are null until installed.
 */
#include "imaging/io/iedocwriters.h"

TIEDocumentClosers IEDocumentClosers;
