-- What the import of received transit documents keeps beside the documents themselves.

-- Documents and answers waiting for the automatic export: mes_type 'DOC' a received document,
-- 'QVT_ACK' / 'REC_ACK' the depository's and the recipient's receipts of a sent one (file_id
-- the stored receipt); status 'A' waiting, 'D' done.
create table pg_exports (
    doc_id   integer not null,
    mes_type varchar(10) not null,
    status   varchar(1),
    file_id  integer,
    constraint pg_exports_key primary key (doc_id, mes_type)
);

-- The root elements of registrar documents whose party is checked when they are received.
create table tranzit_check_reqv (
    root_name varchar(100) not null,
    constraint tranzit_check_reqv_key primary key (root_name)
);
insert into tranzit_check_reqv (root_name) values
    ('INSTRUCTION_TO_DELIVER'), ('REQUEST_FOR_STATEMENT'), ('STATEMENT_OF_HOLDINGS'),
    ('STATEMENT_OF_TRANSACTIONS'), ('STATEMENT_OF_CONFIRMED_TRANSACTION');
