-- The file store: every file the workstation keeps, the archive rows of older installations
-- and of the disk archive, and the links between documents and their files.

-- compressed 'Y': file_body holds a one-entry zip of the file. archived 'Y': body and
-- signature live in files_arh. hash is kept for other subsystems.
-- The body is the last column and is written last: SQLite then streams it into place instead
-- of building the whole row, body included, in memory.
create table files (
    file_id    {autoid},
    file_type  varchar(8) not null,
    file_name  varchar(255),
    file_sign  {blob},
    compressed varchar(1) default 'N',
    archived   varchar(1),
    hash       varchar(64),
    file_body  {blob}
);

-- move_hdd 'Y': the body is a file of the disk archive; the signature stays in file_sign.
create table files_arh (
    file_id   integer primary key,
    file_sign {blob},
    move_hdd  varchar(1),
    file_body {blob}
);

-- relation_type holds one of the codes of the document store (doc_codes.h).
create table doc_file (
    doc_id        integer not null,
    file_id       integer not null,
    relation_type varchar(12) not null,
    constraint doc_file_key primary key (doc_id, file_id, relation_type)
);
create index doc_file_file on doc_file (file_id);

-- Files made from other files: file1_id the outgoing package, file2_id an order's file in it
-- (file_file_rel_type 'PED').
create table file_file (
    file1_id           integer not null,
    file2_id           integer not null,
    file_file_rel_type varchar(12)
);
create index file_file_file2 on file_file (file2_id);
