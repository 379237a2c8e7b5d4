-- The file store: every file the workstation keeps, the archive rows of older installations
-- and of the disk archive, and the links between documents and their files.

-- compressed 'Y': file_body holds a one-entry zip of the file. archived 'Y': body and
-- signature live in files_arh. hash is kept for other subsystems.
create table files (
    file_id    integer primary key autoincrement,
    file_type  varchar(8) not null,
    file_body  blob,
    file_name  varchar(255),
    file_sign  blob,
    compressed varchar(1) default 'N',
    archived   varchar(1),
    hash       varchar(64)
);

-- move_hdd 'Y': the body is a file of the disk archive; the signature stays in file_sign.
create table files_arh (
    file_id   integer primary key,
    file_body blob,
    file_sign blob,
    move_hdd  varchar(1)
);

-- relation_type holds one of the codes of the document store (doc_codes.h).
create table doc_file (
    doc_id        integer not null,
    file_id       integer not null,
    relation_type varchar(12) not null,
    constraint doc_file_key primary key (doc_id, file_id, relation_type)
);
create index doc_file_file on doc_file (file_id);
