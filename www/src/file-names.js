// Rules for file names: the name a document without one gets, what counts as a PDF's name, a path's name.

export const DEFAULT_NAME = 'document.pdf'; // the file name of a document that comes without one
export const isPdfName = (name) => /\.pdf$/i.test(String(name)); // a path ends as its file name does

// The file name a path ends in; a path is shown by that name.
export const pathName = (p) => String(p).split(/[/\\]/).pop() || DEFAULT_NAME;
