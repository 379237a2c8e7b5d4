-- The import journal of the receive runs: one row per run that found messages, its packages
-- and their unpacked files (imp_packages and imp_files come earlier), a row per step taken on
-- a package or file, and the signatures found on each checked file. Also the type row of a
-- received plain file document and the kind of a link between two documents.

-- success 'N': a run that was undone and whose failing package was parked afterwards.
-- marks_final 'Y': the run's messages were marked handled at their source after the commit;
-- null when the program stopped between the two.
create table imports (
    import_id   integer primary key autoincrement,
    user_id     integer,
    import_date datetime,
    success     varchar(1),
    log_file_id integer,
    marks_final varchar(1)
);

-- imported 'Y': an importer took the package.
alter table imp_packages add column import_id integer;
alter table imp_packages add column imported varchar(1);
create index imp_packages_import on imp_packages (import_id);
create index imp_files_package on imp_files (package_id);

-- object_id: the package_id (pkg_or_file 'P') or the imp_file_id ('F').
create table imp_actions (
    action_id     integer primary key autoincrement,
    import_id     integer,
    object_id     integer,
    pkg_or_file   varchar(1),
    action_name   varchar(12),
    success       varchar(1),
    error_message varchar(255)
);
create index imp_actions_import on imp_actions (import_id);

-- person_code 'QVT000000000' marks the depository's signature; surname and organisation name
-- are the signer certificate's for the others.
create table imp_files_signs (
    file_id           integer not null,
    sign_no           integer not null,
    key_id            varchar(255),
    sign_result       integer,
    person_code       varchar(12),
    surname           varchar(255),
    organization_name varchar(255),
    constraint imp_files_signs_key primary key (file_id, sign_no)
);

-- The kind of a "FILES" document, as an order descriptor.
create table document_file (
    doc_id        integer primary key,
    order_desc_id integer
);

-- 'AGR_ORD': doc1_id the transit agreement, doc2_id the order made under it.
alter table doc_doc add column relation_type varchar(12);
